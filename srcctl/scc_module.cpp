// The module object of srcctl: its one class factory and its string resources.

#include "platform/win32/resources.h"
#include "srcctl/scc_component.h"
#include "srcctl/srcctl_module.h"

namespace srcctl {
namespace {

// Texts are registered under their numbers, so an id must stay with its meaning when a text is
// edited. The run from 12000 to 12025 has no gaps; 100 stands apart from it.
const corvane::res::StringEntry kStrings[] = {
    {100, "Source Control"},
    {12000, "Unsupported file type encountered.  File(s) were not added."},
    {12001, "The source code control system does not support this operation."},
    {12002, "Local file(s) not found"},
    {12003, "Insufficient authorization for this operation"},
    {12004, "An error occurred accessing the source code control system"},
    {12005, "Source code control project not found"},
    {12006,
     "An error occurred creating the new source code control project.  No project was created."},
    {12007, "Invalid user"},
    {12008, "File(s) are not under source control"},
    {12009, "File(s) are not currently checked out by you"},
    {12010, "Could not merge changes.  The file(s) have not been checked in."},
    {12011,
     "File(s) have been merged, but not checked in.  Verify that the merge was successful and "
     "re-checkin the file(s)."},
    {12012,
     "File(s) have been merged, but not checked in due to a conflict.  Manually resolve the "
     "conflict and re-checkin the file(s)."},
    {12013, "File(s) already checked out."},
    {12014, "File(s) are locked.  No new versions can be created."},
    {12015, "File(s) are checked out exclusively by another user.  Try again later."},
    {12016, "One or more files are already checked out by you and have not been replaced."},
    {12017, "Cannot get file(s).  Invalid version or date/time specified."},
    {12018,
     "Cannot perform this operation because no source code control project is currently open."},
    {12019, "File(s) already exist."},
    {12020, "Failed to initialize source code control system."},
    {12021, "A problem occurred accessing the source code control system.  Try again later."},
    {12022, "The specified project is already open."},
    {12023, "The specified file(s) cannot be found."},
    {12024, "An error occurred accessing the project."},
    {12025, "An errorr occurred accessing the given file(s)."},
};

// Constructed during static initialisation. ModuleInstance() can already be used then, because it
// reaches the module through ServerModule(), which builds it on first use.
const corvane::res::Registrar kRegisterStrings([] {
    corvane::res::RegisterStrings(kStrings, ModuleInstance());
});

// Ties the class identifier and the ProgID to CSccComponent::Create. "Apartment" means that an
// object is called on the thread of the apartment it was created in, which suits the component's
// unlocked, single-thread state.
COleObjectFactory g_factory(ServerModule(), CLSID_SccManager, &CSccComponent::Create,
                            kSccManagerProgId, "Apartment");

}  // namespace

// A function-local static is built on the first call, so g_factory gets a finished module whatever
// the order of static initialisation. A namespace-scope object would not give that guarantee
// across source files.
COleServerModule& ServerModule() {
    // ModuleInstance is only addressed here, not called, so the two functions do not recurse into
    // each other.
    static COleServerModule module(reinterpret_cast<const void*>(&ModuleInstance));
    return module;
}

HINSTANCE ModuleInstance() {
    return ServerModule().Instance();
}

}  // namespace srcctl
