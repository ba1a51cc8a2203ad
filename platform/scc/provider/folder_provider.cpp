// The folder provider: a source-code-control provider whose "server" is a local folder. The
// auxiliary project path names that folder; each project is a folder in it (FolderProject).
// Every call reads the project's index afresh under its lock, so several contexts, users and
// processes may share one server folder.

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/scc/provider/folder_project.h"
#include "platform/scc/provider/line_diff.h"
#include "platform/scc/provider_registration.h"
#include "platform/scc/scc_api.h"

// C linkage keeps the plain function name and default visibility exports it, so a host can look up
// each entry point by name.
#define SCC_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;
using corvane::scc::ControlledFile;
using corvane::scc::FileVersion;
using corvane::scc::FolderProject;

namespace {

constexpr LONG kInterfaceVersion = 0x00010000;
// These are the built-in abilities. SccInitialize adds the bits that SwitchedOnCapabilities reads
// from the registry.
constexpr LONG kCapabilities = SCC_CAP_REMOVE | SCC_CAP_DIFF | SCC_CAP_HISTORY | SCC_CAP_QUERYINFO |
                               SCC_CAP_GETPROJPATH | SCC_CAP_POPULATELIST |
                               SCC_CAP_COMMENTCHECKOUT | SCC_CAP_COMMENTCHECKIN |
                               SCC_CAP_COMMENTADD | SCC_CAP_TEXTOUT;
constexpr LONG kCheckoutCommentLength = 255;
constexpr LONG kCommentLength = 1023;
constexpr const char* kAuxPathLabel = "Folder";
// Buffer sizes, NUL included, that callers of the interface offer.
constexpr size_t kProviderNameSize = 32;
constexpr size_t kAuxPathLabelSize = 31;
constexpr size_t kUserSize = 31;
constexpr size_t kPathSize = 260;

// One session of a caller. SccInitialize allocates it and hands it out as an opaque pointer,
// SccOpenProject fills it, SccCloseProject resets it for another open, and SccUninitialize deletes
// it. While open is false the other fields hold their defaults.
struct Context {
    bool open = false;
    std::string user;
    fs::path localRoot;
    fs::path projectFolder;
    SccTextOutProc textOut = nullptr;
};

// A file of a command: the caller's path, its place in the caller's list and its project name.
struct Target {
    // Borrowed from the caller's list, so it is valid only during the call.
    const char* local = nullptr;
    // Dropping repeated files shifts positions: for the list a.c, a.c, b.c the second target is
    // b.c with index 2. Options given per file must be looked up by this index.
    size_t index = 0;
    std::string name;
};

// What a command does to a local file once the index is written: new content (when given),
// then the write bits.
struct LocalChange {
    fs::path path;
    // No value leaves the bytes of the local file alone. An empty string is different: it replaces
    // the file with an empty one.
    std::optional<std::string> content;
    bool writable = false;
};

std::optional<DWORD> ReadProviderDword(HKEY key, const char* name) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    // The type and the size are both checked, so a string or a value of another length counts as
    // absent instead of being read as a number.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value)) {
        return std::nullopt;
    }
    return value;
}

// A result scripted in the provider's key answers the next call in its place, once.
std::optional<LONG> TakeScriptedResult() {
    HKEY key = nullptr;
    // Full access is asked for because the value is deleted after it has been read.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, 0, KEY_ALL_ACCESS,
                      &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<DWORD> value = ReadProviderDword(key, "NextResult");
    // Deleting the value is what makes the result apply once. A value that is not a proper DWORD
    // is ignored and stays in the key.
    if (value) {
        RegDeleteValueA(key, "NextResult");
    }
    RegCloseKey(key);
    return value ? std::optional<LONG>(static_cast<LONG>(*value)) : std::nullopt;
}

// The folder a project is chosen in when the caller names none; empty when none is set.
std::string DefaultServerFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return {};
    }
    char folder[kPathSize] = {};
    // The last byte of the zeroed buffer is held back, so the text is terminated even when the
    // stored value has no NUL. Stored data of more than 259 bytes does not fit, and the folder
    // then counts as not set.
    DWORD size = sizeof(folder) - 1;
    DWORD type = 0;
    std::string found;
    if (RegQueryValueExA(key, "ServerFolder", nullptr, &type, reinterpret_cast<BYTE*>(folder),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // The stored size may include the writer's NUL, so the length is measured up to the first
        // NUL within the bytes received.
        found.assign(folder, strnlen(folder, size));
    }
    RegCloseKey(key);
    return found;
}

LONG SwitchedOnCapabilities() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    std::optional<DWORD> value = ReadProviderDword(key, "Capabilities");
    RegCloseKey(key);
    // A missing key or value gives 0, which adds nothing when it is combined with the built-in
    // capabilities.
    return static_cast<LONG>(value.value_or(0));
}

// Text that is too long is cut to leave room for the NUL: a size of 31 keeps at most 30 bytes. The
// size must be at least 1, because size - 1 would wrap around at 0. A null buffer means that the
// caller does not want the text.
void CopyText(char* buffer, size_t size, const std::string& text) {
    if (buffer != nullptr) {
        size_t length = std::min(text.size(), size - 1);
        memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
}

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// Gives local time in the form "2024-01-31 09:05:00", which is 19 characters and fits the buffer
// with room to spare.
std::string FormatTime(int64_t seconds) {
    time_t when = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&when, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string LoginName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr) {
        return {};
    }
    // pw_name points into the local buffer, and the conversion to std::string copies it before
    // that buffer goes away.
    return found->pw_name;
}

void Say(const Context& context, const std::string& text, DWORD kind = SCC_MSG_INFO) {
    // A session without an output callback drops its messages silently. SccHistory tests for the
    // callback itself, because there the messages are the whole result.
    if (context.textOut != nullptr) {
        context.textOut(text.c_str(), kind);
    }
}

// The project folder: the project name under the server folder. An absolute project name is the
// folder itself, so a caller that keeps only the name can still find the project.
std::optional<fs::path> ProjectFolder(const char* serverFolder, const char* projectName) {
    if (IsEmpty(projectName)) {
        return std::nullopt;
    }
    // This looks at the name as written, because lexically_normal would fold the ".." parts away
    // afterwards. A name such as "a/../../b" would otherwise lead out of the server folder.
    for (const fs::path& part : fs::path(projectName)) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    // The path operator / drops its left side when the right side is absolute: "/srv/scc" with
    // "app" gives "/srv/scc/app", while "/srv/scc" with "/data/app" gives "/data/app".
    fs::path folder =
        (fs::path(serverFolder == nullptr ? "" : serverFolder) / projectName).lexically_normal();
    // A trailing slash leaves an empty last part, so "/srv/scc/app/" is reduced to "/srv/scc/app".
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    // Refuses the file system root, which has no last name, and a relative result, which would
    // depend on the current directory of the process.
    if (!folder.is_absolute() || !folder.has_filename()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<fs::path> LocalRoot(const char* localPath) {
    if (IsEmpty(localPath) || localPath[0] != '/') {
        return std::nullopt;
    }
    fs::path root = fs::path(localPath).lexically_normal();
    // The trailing slash is taken off so that filename() gives the folder's own name, which
    // SccGetProjPath uses as the default project name.
    return root.has_filename() ? root : root.parent_path();
}

// The file's name in the project, or nothing when it lies outside the project's local folder.
std::optional<std::string> ProjectName(const Context& context, const char* file) {
    if (IsEmpty(file) || file[0] != '/') {
        return std::nullopt;
    }
    // The comparison works on the text of the paths and does not resolve symbolic links. With the
    // root "/work/app", the file "/work/app/src/../a.c" becomes "a.c", while "/work/other/b.c"
    // becomes "../other/b.c" and is refused below.
    fs::path relative = fs::path(file).lexically_normal().lexically_relative(context.localRoot);
    // Besides files outside the root, this refuses the root itself, which gives ".", and paths
    // that end in a slash.
    if (relative.empty() || relative == "." || *relative.begin() == ".." ||
        !relative.has_filename()) {
        return std::nullopt;
    }
    return relative.generic_string();
}

// The targets of a command, each name once; false when a file lies outside the project.
bool MapFiles(const Context& context, LONG count, const char** files,
              std::vector<Target>* targets) {
    if (count < 0 || (count > 0 && files == nullptr)) {
        return false;
    }
    for (LONG i = 0; i < count; ++i) {
        std::optional<std::string> name = ProjectName(context, files[i]);
        if (!name) {
            return false;
        }
        // Names are compared after normalising, so "/work/app/a.c" and "/work/app/./a.c" count as
        // one file. The first spelling wins. Without this, SccAdd would store two versions of the
        // same file in one call.
        bool repeated = false;
        for (const Target& target : *targets) {
            repeated = repeated || target.name == *name;
        }
        if (!repeated) {
            targets->push_back(Target{files[i], static_cast<size_t>(i), *name});
        }
    }
    return true;
}

// Builds the status flags from the index record alone; the local file is not looked at. The user
// must not be empty, or a file that nobody holds would seem to be checked out by that user.
// SccOpenProject ensures this by refusing an empty user.
LONG StatusOf(const ControlledFile* file, const std::string& user) {
    if (file == nullptr) {
        return SCC_STATUS_NOTCONTROLLED;
    }
    LONG status = SCC_STATUS_CONTROLLED;
    if (file->deleted) {
        status |= SCC_STATUS_DELETED;
    }
    // One check-out at a time, so every check-out is exclusive.
    if (file->holder == user) {
        status |= SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTBYUSER | SCC_STATUS_OUTEXCLUSIVE;
    } else if (!file->holder.empty()) {
        status |= SCC_STATUS_OUTOTHER | SCC_STATUS_OUTEXCLUSIVE;
    }
    return status;
}

bool IsLive(const ControlledFile* file) {
    return file != nullptr && !file->deleted;
}

// Whether the command can act on a file of this status.
bool CommandApplies(LONG command, LONG status) {
    // The invalid status stands in place of a set of flags, so it is ruled out before single bits
    // are tested.
    if (status == SCC_STATUS_INVALID) {
        return false;
    }
    // A removed file keeps its controlled flag, so both bits are needed to tell whether it is
    // live.
    bool live = (status & SCC_STATUS_CONTROLLED) != 0 && (status & SCC_STATUS_DELETED) == 0;
    switch (command) {
        case SCC_COMMAND_GET:
        case SCC_COMMAND_DIFF:
            return live;
        case SCC_COMMAND_CHECKOUT:
            return live && (status & (SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTOTHER)) == 0;
        case SCC_COMMAND_CHECKIN:
        case SCC_COMMAND_UNCHECKOUT:
            return (status & SCC_STATUS_OUTBYUSER) != 0;
        case SCC_COMMAND_ADD:
            // Removed files qualify as well, because SccAdd brings them back.
            return !live;
        case SCC_COMMAND_REMOVE:
            return live && (status & SCC_STATUS_OUTOTHER) == 0;
        case SCC_COMMAND_HISTORY:
            // The history of a removed file can still be shown, so the deleted flag is not tested
            // here.
            return (status & SCC_STATUS_CONTROLLED) != 0;
        default:
            // Commands without a rule of their own leave the file in the caller's list.
            return true;
    }
}

bool ApplyLocalChanges(const std::vector<LocalChange>& changes) {
    for (const LocalChange& change : changes) {
        // The content must come before the write bits, because ReplaceFile puts a newly created
        // file in place and that file does not take over the old one's mode. The rename also works
        // over a read-only file, since it needs write access to the folder and not to the file.
        if (change.content && !corvane::scc::ReplaceFile(change.path, *change.content)) {
            return false;
        }
        std::error_code error;
        // A file that does not exist locally is no error, so a file can be removed from the
        // project after its local copy is gone.
        if (fs::exists(change.path, error) &&
            !corvane::scc::SetWritable(change.path, change.writable)) {
            return false;
        }
    }
    return true;
}

LONG Commit(const FolderProject& project, const std::vector<LocalChange>& changes) {
    // The index is saved first, and local files are touched only if that succeeded. The access
    // failure code therefore covers two cases: nothing was recorded, or the index is already
    // updated and a local file could not be changed.
    return project.Save() && ApplyLocalChanges(changes) ? SCC_OK : SCC_E_ACCESSFAILURE;
}

// Changes the record in memory only; it takes effect for others when Commit saves the index.
void CheckOut(ControlledFile& file, const std::string& user, const char* comment) {
    file.holder = user;
    file.checkoutTime = static_cast<int64_t>(time(nullptr));
    file.checkoutComment = comment == nullptr ? "" : comment;
}

void ReleaseCheckOut(ControlledFile& file) {
    // An empty holder is what marks a file as free; the time and comment are cleared with it so
    // that no old check-out details reach the index.
    file.holder.clear();
    file.checkoutTime = 0;
    file.checkoutComment.clear();
}

// The entry points that take a context start here: a scripted result, then the context.
template <typename Work>
LONG WithContext(void* context, Work work) {
    // The scripted result is used up even when the context is null, and the work is then not run
    // at all.
    if (std::optional<LONG> scripted = TakeScriptedResult()) {
        return *scripted;
    }
    if (context == nullptr) {
        return SCC_E_NONSPECIFICERROR;
    }
    return work(*static_cast<Context*>(context));
}

// Adds the test for an open project to WithContext, so a scripted result still comes before the
// "not open" answer.
template <typename Work>
LONG WithProject(void* context, Work work) {
    return WithContext(context, [&](Context& session) {
        return session.open ? work(session) : SCC_E_PROJNOTOPEN;
    });
}

// Maps the files, locks and reads the project, and lets the command work on them. A command
// checks every file before it changes anything, so a failure leaves the project as it was.
template <typename Command>
LONG OnFiles(void* context, LONG count, const char** files, Command command) {
    return WithProject(context, [&](Context& session) {
        std::vector<Target> targets;
        // Paths are mapped before the project is opened, so a bad path is refused without waiting
        // for the lock.
        if (!MapFiles(session, count, files, &targets)) {
            return SCC_E_INVALIDFILEPATH;
        }
        // This object holds the lock until the command has returned. Changes to the local files
        // therefore also happen under it, and no other context can act on the project between
        // saving the index and updating the files.
        FolderProject project;
        if (!project.Open(session.projectFolder)) {
            return SCC_E_ACCESSFAILURE;
        }
        return command(session, project, targets);
    });
}

void ShowHistory(const Context& context, const ControlledFile& file) {
    Say(context, "History of " + file.name + ":");
    if (file.deleted) {
        Say(context, "  Removed from source control");
    }
    if (!file.holder.empty()) {
        Say(context, "  Checked out by " + file.holder + "  " + FormatTime(file.checkoutTime) +
                         "  " + file.checkoutComment);
    }
    // Versions are stored oldest first and shown newest first.
    for (auto version = file.versions.rbegin(); version != file.versions.rend(); ++version) {
        Say(context, "  Version " + corvane::scc::Decimal(version->number) + "  " + version->user +
                         "  " + FormatTime(version->time) + "  " + version->comment);
    }
}

}  // namespace

// Needs no context and does not use up a scripted result, so a host can ask for the version before
// SccInitialize.
SCC_EXPORT LONG SccGetVersion() {
    return kInterfaceVersion;
}

SCC_EXPORT LONG SccInitialize(void** context, HWND, const char*, char* providerName,
                              LONG* capabilities, char* auxPathLabel, LONG* checkoutCommentLength,
                              LONG* commentLength) {
    // On a scripted result the caller's context pointer is left untouched.
    if (std::optional<LONG> scripted = TakeScriptedResult()) {
        return *scripted;
    }
    if (context == nullptr) {
        return SCC_E_INITIALIZEFAILED;
    }
    *context = new Context;
    // Each output except the context may be null and is then skipped. The two texts are cut to the
    // buffer sizes that callers offer.
    CopyText(providerName, kProviderNameSize, corvane::scc::kFolderProviderName);
    CopyText(auxPathLabel, kAuxPathLabelSize, kAuxPathLabel);
    if (capabilities != nullptr) {
        *capabilities = kCapabilities | SwitchedOnCapabilities();
    }
    if (checkoutCommentLength != nullptr) {
        *checkoutCommentLength = kCheckoutCommentLength;
    }
    if (commentLength != nullptr) {
        *commentLength = kCommentLength;
    }
    return SCC_OK;
}

SCC_EXPORT LONG SccUninitialize(void* context) {
    // The session ends whatever result is scripted: nobody calls again for this context.
    // Nothing to end when SccInitialize failed and stored no context.
    delete static_cast<Context*>(context);
    if (std::optional<LONG> scripted = TakeScriptedResult()) {
        return *scripted;
    }
    return SCC_OK;
}

SCC_EXPORT LONG SccOpenProject(void* context, HWND, char* user, const char* projectName,
                               const char* localPath, char* auxProjectPath, const char*,
                               SccTextOutProc textOut, LONG flags) {
    return WithContext(context, [&](Context& session) {
        // A context holds one project at a time; SccCloseProject must come before the next open.
        if (session.open) {
            return SCC_E_PROJECTALREADYOPEN;
        }
        if (IsEmpty(user)) {
            return SCC_E_INVALIDUSER;
        }
        std::optional<fs::path> folder = ProjectFolder(auxProjectPath, projectName);
        if (!folder) {
            return SCC_E_PROJSYNTAXERR;
        }
        std::optional<fs::path> root = LocalRoot(localPath);
        if (!root) {
            return SCC_E_INVALIDFILEPATH;
        }
        // The project is created only when the caller set the flag for it. Its index is not parsed
        // here, so a damaged one shows up as an access failure in the first command that opens the
        // project.
        if (!FolderProject::Exists(*folder)) {
            if ((flags & SCC_OP_CREATEIFNEW) == 0) {
                return SCC_E_UNKNOWNPROJECT;
            }
            if (!FolderProject::Create(*folder)) {
                return SCC_E_COULDNOTCREATEPROJECT;
            }
        }
        // The session is filled only after every check has passed, so a failed open leaves it
        // closed and ready for another try. The strings and paths are copies, so the caller's
        // buffers may go away after the call.
        session.open = true;
        session.user = user;
        session.localRoot = *root;
        session.projectFolder = *folder;
        session.textOut = textOut;
        return SCC_OK;
    });
}

SCC_EXPORT LONG SccCloseProject(void* context) {
    return WithProject(context, [](Context& session) {
        // Resets the user, the paths and the callback together with the open flag. The context
        // itself stays allocated and can open another project.
        session = Context{};
        return SCC_OK;
    });
}

// Nothing to browse with, so the project is the one named (by default the local folder's own
// name) in the server folder given; *isNew asks to create it when missing and tells whether it
// was. A missing user becomes the login name.
SCC_EXPORT LONG SccGetProjPath(void* context, HWND, char* user, char* projectName, char* localPath,
                               char* auxProjectPath, BOOL, BOOL* isNew) {
    return WithContext(context, [&](Context&) {
        // The flag serves as both input and output, so the request is read before it is
        // overwritten with FALSE.
        bool create = isNew != nullptr && *isNew;
        if (isNew != nullptr) {
            *isNew = FALSE;
        }
        std::string userName = IsEmpty(user) ? LoginName() : user;
        // The user buffer is needed for the answer, so a null one fails even when a login name was
        // found. A name of 31 bytes or more is refused, as it would be cut when copied back.
        if (user == nullptr || userName.empty() || userName.size() >= kUserSize) {
            return SCC_E_INVALIDUSER;
        }
        std::string name = projectName == nullptr ? "" : projectName;
        std::optional<fs::path> root = LocalRoot(localPath);
        // With the local folder "/work/app" and no project name, the project is called "app". If
        // the local path gives no name either, ProjectFolder refuses the empty name below.
        if (name.empty() && root) {
            name = root->filename().string();
        }
        // Without a server folder of the caller's the provider's own is the one chosen in, and
        // the caller is told it.
        const bool chosenHere = IsEmpty(auxProjectPath);
        const std::string server = chosenHere ? DefaultServerFolder() : auxProjectPath;
        std::optional<fs::path> folder = ProjectFolder(server.c_str(), name.c_str());
        // The name has to fit the caller's buffer of 260 bytes with its NUL, because a cut name
        // would lead to a different project later.
        if (projectName == nullptr || !folder || name.size() >= kPathSize) {
            return SCC_E_PROJSYNTAXERR;
        }
        if (!FolderProject::Exists(*folder)) {
            if (!create) {
                return SCC_E_UNKNOWNPROJECT;
            }
            // Reaching this point means that create is true and so isNew is not null, which is why
            // it can be set below without another test.
            if (!FolderProject::Create(*folder)) {
                return SCC_E_COULDNOTCREATEPROJECT;
            }
            *isNew = TRUE;
        }
        // The caller's texts are written only on success; on a failure they keep what the caller
        // passed in.
        CopyText(user, kUserSize, userName);
        CopyText(projectName, kPathSize, name);
        if (chosenHere && auxProjectPath != nullptr) {
            CopyText(auxProjectPath, kPathSize, server);
        }
        return SCC_OK;
    });
}

SCC_EXPORT LONG SccAdd(void* context, HWND, LONG count, const char** files, const char* comment,
                       LONG* options, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            // The contents run parallel to the targets. The first pass checks and reads every file
            // before the second stores anything, so one unreadable file stops the whole command
            // early.
            std::vector<std::string> contents(targets.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                if (IsLive(project.Find(targets[i].name))) {
                    return SCC_E_FILEALREADYEXISTS;
                }
                if (!corvane::scc::ReadFileBytes(targets[i].local, &contents[i])) {
                    return SCC_E_FILENOTEXIST;
                }
            }
            std::vector<LocalChange> changes;
            for (size_t i = 0; i < targets.size(); ++i) {
                // A removed file comes back with its history and a new version.
                ControlledFile* found = project.Find(targets[i].name);
                ControlledFile& file = found != nullptr ? *found : project.Add(targets[i].name);
                if (!project.AddVersion(file, session.user, comment == nullptr ? "" : comment,
                                        contents[i])) {
                    // Returning without Commit drops the changes in memory. Content files already
                    // stored stay in the versions folder, but no index entry names them.
                    return SCC_E_ACCESSFAILURE;
                }
                file.deleted = false;
                // The options are an array with one entry for each file of the caller's list,
                // hence the lookup by the original index.
                bool keep = options != nullptr && (options[targets[i].index] & SCC_KEEP_CHECKEDOUT);
                if (keep) {
                    CheckOut(file, session.user, nullptr);
                }
                // The local bytes are already the new version, so only the write bits change:
                // writable when the file stays checked out, read-only otherwise.
                changes.push_back(LocalChange{targets[i].local, std::nullopt, keep});
            }
            return Commit(project, changes);
        });
}

SCC_EXPORT LONG SccGet(void* context, HWND, LONG count, const char** files, LONG, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            for (const Target& target : targets) {
                if (!IsLive(project.Find(target.name))) {
                    return SCC_E_FILENOTCONTROLLED;
                }
            }
            // The user's own check-outs hold edits that a get would destroy.
            LONG result = SCC_OK;
            std::vector<LocalChange> changes;
            for (const Target& target : targets) {
                const ControlledFile& file = *project.Find(target.name);
                std::string content;
                // A file of the user's own is skipped and the others are still fetched. The call
                // then reports the skipped file through its result although the rest succeeded.
                if (file.holder == session.user) {
                    result = SCC_E_FILEISCHECKEDOUT;
                } else if (!project.ReadLatest(file, &content)) {
                    return SCC_E_ACCESSFAILURE;
                } else {
                    changes.push_back(LocalChange{target.local, std::move(content), false});
                }
            }
            // A get changes nothing in the index, so the local changes are applied without Commit.
            return ApplyLocalChanges(changes) ? result : SCC_E_ACCESSFAILURE;
        });
}

SCC_EXPORT LONG SccCheckout(void* context, HWND, LONG count, const char** files,
                            const char* comment, LONG, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            for (const Target& target : targets) {
                const ControlledFile* file = project.Find(target.name);
                if (!IsLive(file)) {
                    return SCC_E_FILENOTCONTROLLED;
                }
                // The user's own check-out is tested first, so that it gets a different answer
                // from one held by somebody else.
                if (file->holder == session.user) {
                    return SCC_E_ALREADYCHECKEDOUT;
                }
                if (!file->holder.empty()) {
                    return SCC_E_FILEOUTEXCLUSIVE;
                }
            }
            std::vector<LocalChange> changes;
            for (const Target& target : targets) {
                ControlledFile& file = *project.Find(target.name);
                CheckOut(file, session.user, comment);
                LocalChange change{target.local, std::nullopt, true};
                std::error_code error;
                // A local copy that exists is kept as it is, even when it differs from the latest
                // version, and only becomes writable. A missing copy is filled from the latest
                // version.
                if (!fs::exists(target.local, error)) {
                    // Creates the empty string that ReadLatest writes into; without it there would
                    // be no object to point to.
                    change.content.emplace();
                    if (!project.ReadLatest(file, &*change.content)) {
                        return SCC_E_ACCESSFAILURE;
                    }
                }
                changes.push_back(std::move(change));
            }
            return Commit(project, changes);
        });
}

SCC_EXPORT LONG SccCheckin(void* context, HWND, LONG count, const char** files, const char* comment,
                           LONG options, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            // As in SccAdd, every file is checked and read before the first version is stored.
            std::vector<std::string> contents(targets.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                const ControlledFile* file = project.Find(targets[i].name);
                if (!IsLive(file)) {
                    return SCC_E_FILENOTCONTROLLED;
                }
                if (file->holder != session.user) {
                    return SCC_E_NOTCHECKEDOUT;
                }
                if (!corvane::scc::ReadFileBytes(targets[i].local, &contents[i])) {
                    return SCC_E_FILENOTEXIST;
                }
            }
            bool keep = (options & SCC_KEEP_CHECKEDOUT) != 0;
            std::vector<LocalChange> changes;
            for (size_t i = 0; i < targets.size(); ++i) {
                ControlledFile& file = *project.Find(targets[i].name);
                // The content is not compared with the previous version, so checking in an
                // unchanged file also adds a version.
                if (!project.AddVersion(file, session.user, comment == nullptr ? "" : comment,
                                        contents[i])) {
                    return SCC_E_ACCESSFAILURE;
                }
                // When the check-out is kept, its original time and comment stay as well.
                if (!keep) {
                    ReleaseCheckOut(file);
                }
                changes.push_back(LocalChange{targets[i].local, std::nullopt, keep});
            }
            return Commit(project, changes);
        });
}

SCC_EXPORT LONG SccUncheckout(void* context, HWND, LONG count, const char** files, LONG, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            std::vector<LocalChange> changes;
            for (const Target& target : targets) {
                const ControlledFile* file = project.Find(target.name);
                if (!IsLive(file)) {
                    return SCC_E_FILENOTCONTROLLED;
                }
                if (file->holder != session.user) {
                    return SCC_E_NOTCHECKEDOUT;
                }
                // The empty content is replaced at once by ReadLatest. The reference must not be
                // used after the next emplace_back, which may move the elements of the vector.
                LocalChange& change = changes.emplace_back(LocalChange{target.local, "", false});
                if (!project.ReadLatest(*file, &*change.content)) {
                    return SCC_E_ACCESSFAILURE;
                }
            }
            // Check-outs are released only after the latest version of every file has been read.
            // The local edits are then overwritten when Commit applies the changes.
            for (const Target& target : targets) {
                ReleaseCheckOut(*project.Find(target.name));
            }
            return Commit(project, changes);
        });
}

// The local copy stays, writable again now that nothing guards it.
SCC_EXPORT LONG SccRemove(void* context, HWND, LONG count, const char** files, const char*, LONG,
                          void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            for (const Target& target : targets) {
                const ControlledFile* file = project.Find(target.name);
                if (!IsLive(file)) {
                    return SCC_E_FILENOTCONTROLLED;
                }
                // A check-out by the same user does not stop the removal; it is ended along with
                // it.
                if (!file->holder.empty() && file->holder != session.user) {
                    return SCC_E_FILEOUTEXCLUSIVE;
                }
            }
            std::vector<LocalChange> changes;
            for (const Target& target : targets) {
                ControlledFile& file = *project.Find(target.name);
                // Only the flag is set. The record, its versions and their content files stay,
                // which is what lets SccHistory show the file and SccAdd bring it back.
                file.deleted = true;
                ReleaseCheckOut(file);
                changes.push_back(LocalChange{target.local, std::nullopt, true});
            }
            return Commit(project, changes);
        });
}

SCC_EXPORT LONG SccHistory(void* context, HWND, LONG count, const char** files, LONG, void*) {
    return OnFiles(
        context, count, files,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            for (const Target& target : targets) {
                // Only names the project has never had are refused; removed files pass.
                if (project.Find(target.name) == nullptr) {
                    return SCC_E_FILENOTCONTROLLED;
                }
            }
            if (session.textOut == nullptr) {
                return SCC_E_OPNOTPERFORMED;
            }
            for (const Target& target : targets) {
                ShowHistory(session, *project.Find(target.name));
            }
            return SCC_OK;
        });
}

// SCC_I_FILEDIFFERS when the local file is not the latest version.
SCC_EXPORT LONG SccDiff(void* context, HWND, const char* file, LONG, void*) {
    // The single path is passed as a list of one, so the mapping, locking and error codes are the
    // same as for the other commands.
    return OnFiles(
        context, 1, &file,
        [&](Context& session, FolderProject& project, const std::vector<Target>& targets) {
            const ControlledFile* controlled = project.Find(targets[0].name);
            if (!IsLive(controlled)) {
                return SCC_E_FILENOTCONTROLLED;
            }
            std::string local;
            if (!corvane::scc::ReadFileBytes(file, &local)) {
                return SCC_E_FILENOTEXIST;
            }
            std::string latest;
            if (!project.ReadLatest(*controlled, &latest)) {
                return SCC_E_ACCESSFAILURE;
            }
            // The stored version is the old side and the local file the new one, which matches the
            // "---" and "+++" headings below. An empty result means that the two are equal.
            std::vector<std::string> lines = corvane::scc::DiffLines(latest, local);
            std::string version =
                controlled->name + " version " + corvane::scc::Decimal(controlled->LatestVersion());
            if (lines.empty()) {
                Say(session, "No differences between " + version + " and " + file);
                return SCC_OK;
            }
            Say(session, "--- " + version);
            Say(session, std::string("+++ ") + file);
            for (const std::string& line : lines) {
                Say(session, line);
            }
            return SCC_I_FILEDIFFERS;
        });
}

// Files outside the project have no status here (SCC_STATUS_INVALID); the others are answered.
SCC_EXPORT LONG SccQueryInfo(void* context, LONG count, const char** files, LONG* status) {
    // Does not go through OnFiles, because MapFiles would fail the whole call for one outside file
    // and would drop repeated files, while here every entry needs its own status.
    return WithProject(context, [&](Context& session) {
        if (count < 0 || (count > 0 && (files == nullptr || status == nullptr))) {
            return SCC_E_NONSPECIFICERROR;
        }
        FolderProject project;
        if (!project.Open(session.projectFolder)) {
            return SCC_E_ACCESSFAILURE;
        }
        for (LONG i = 0; i < count; ++i) {
            std::optional<std::string> name = ProjectName(session, files[i]);
            // A name that the project does not know gives a null record, which StatusOf reports as
            // not controlled.
            status[i] = name ? StatusOf(project.Find(*name), session.user) : SCC_STATUS_INVALID;
        }
        return SCC_OK;
    });
}

// Takes out of the caller's list (through the callback, addKeep FALSE) each file the command
// cannot act on, and gives every file's status.
SCC_EXPORT LONG SccPopulateList(void* context, LONG command, LONG count, const char** files,
                                SccPopulateListProc populate, void* callerData, LONG* status,
                                LONG) {
    return WithProject(context, [&](Context& session) {
        if (count < 0 || (count > 0 && files == nullptr)) {
            return SCC_E_NONSPECIFICERROR;
        }
        // The lock is held while the callback runs, so the callback must not call back into the
        // provider for the same project: that call would wait for this lock.
        FolderProject project;
        if (!project.Open(session.projectFolder)) {
            return SCC_E_ACCESSFAILURE;
        }
        bool going = true;
        for (LONG i = 0; i < count; ++i) {
            std::optional<std::string> name = ProjectName(session, files[i]);
            LONG fileStatus =
                name ? StatusOf(project.Find(*name), session.user) : SCC_STATUS_INVALID;
            if (status != nullptr) {
                status[i] = fileStatus;
            }
            // Once the callback answers FALSE it is not called again, but the loop runs on so that
            // the status array is filled to its end.
            if (going && populate != nullptr && !CommandApplies(command, fileStatus)) {
                going = populate(callerData, FALSE, fileStatus, files[i]) != FALSE;
            }
        }
        return SCC_OK;
    });
}

// This entry point and the ones below exist so that a host finds the full set of functions. Each
// still uses up a scripted result and refuses a null context before it answers that the operation
// is not supported.
SCC_EXPORT LONG SccRename(void* context, HWND, const char*, const char*) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccProperties(void* context, HWND, const char*) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccGetEvents(void* context, char*, LONG*, LONG*) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccRunScc(void* context, HWND, LONG, const char**) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccGetCommandOptions(void* context, HWND, LONG, void**) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccAddFromScc(void* context, HWND, LONG*, const char***) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

SCC_EXPORT LONG SccSetOption(void* context, LONG, LONG) {
    return WithContext(context, [](Context&) { return SCC_E_OPNOTSUPPORTED; });
}

// C linkage leaves the parameter types out of the symbol, so a host that looks up a function by
// name would not notice a mismatch. These checks make the build fail when a signature here differs
// from its declared call type.
static_assert(std::is_same_v<decltype(&SccGetVersion), SccGetVersionCall>);
static_assert(std::is_same_v<decltype(&SccInitialize), SccInitializeCall>);
static_assert(std::is_same_v<decltype(&SccUninitialize), SccUninitializeCall>);
static_assert(std::is_same_v<decltype(&SccOpenProject), SccOpenProjectCall>);
static_assert(std::is_same_v<decltype(&SccCloseProject), SccCloseProjectCall>);
static_assert(std::is_same_v<decltype(&SccGetProjPath), SccGetProjPathCall>);
static_assert(std::is_same_v<decltype(&SccGet), SccGetCall>);
static_assert(std::is_same_v<decltype(&SccCheckout), SccCheckoutCall>);
static_assert(std::is_same_v<decltype(&SccUncheckout), SccUncheckoutCall>);
static_assert(std::is_same_v<decltype(&SccCheckin), SccCheckinCall>);
static_assert(std::is_same_v<decltype(&SccAdd), SccAddCall>);
static_assert(std::is_same_v<decltype(&SccRemove), SccRemoveCall>);
static_assert(std::is_same_v<decltype(&SccRename), SccRenameCall>);
static_assert(std::is_same_v<decltype(&SccDiff), SccDiffCall>);
static_assert(std::is_same_v<decltype(&SccHistory), SccHistoryCall>);
static_assert(std::is_same_v<decltype(&SccProperties), SccPropertiesCall>);
static_assert(std::is_same_v<decltype(&SccQueryInfo), SccQueryInfoCall>);
static_assert(std::is_same_v<decltype(&SccPopulateList), SccPopulateListCall>);
static_assert(std::is_same_v<decltype(&SccGetEvents), SccGetEventsCall>);
static_assert(std::is_same_v<decltype(&SccRunScc), SccRunSccCall>);
static_assert(std::is_same_v<decltype(&SccGetCommandOptions), SccGetCommandOptionsCall>);
static_assert(std::is_same_v<decltype(&SccAddFromScc), SccAddFromSccCall>);
static_assert(std::is_same_v<decltype(&SccSetOption), SccSetOptionCall>);
