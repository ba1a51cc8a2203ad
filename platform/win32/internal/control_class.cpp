// The registry of control classes and what every control shares: its state on the window
// record, its procedure call and its notifications to the parent.

#include "platform/win32/internal/control_class.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/codepage.h"
#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

struct Registry {
    std::mutex lock;
    // Holds pointers, not copies, so a registered ControlClass must live as long as windows can
    // use it.
    std::map<std::string, const ControlClass*> classes;
};

// Built at the first call, so registrars running during static initialisation find it ready
// whatever order the source files start in.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::string ClassNameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

void RegisterControlClass(const ControlClass* cls) {
    if (cls == nullptr || cls->name == nullptr)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.classes.emplace(ClassNameKey(cls->name), cls);
}

const ControlClass* FindControlClass(std::string_view name) {
    if (name.empty())
        return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.classes.find(ClassNameKey(name));
    // The pointer is used after the lock is released, which holds because entries are never
    // removed or replaced.
    return it == registry.classes.end() ? nullptr : it->second;
}

ControlState* ControlStateOf(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    return rec == nullptr ? nullptr : rec->controlState.get();
}

void SetControlState(WindowRecord* rec, std::unique_ptr<ControlState> state) {
    // The record takes ownership and its earlier state is destroyed, so pointers got from
    // ControlStateOf before this call dangle. With a null record the new state dies on return.
    if (rec != nullptr)
        rec->controlState = std::move(state);
}

void AttachControl(WindowRecord* rec, const CREATESTRUCT& cs) {
    if (rec == nullptr)
        return;
    // Set before attach runs, so a message sent during attach already reaches the control
    // procedure. A name without a class leaves this null, and CallControlProcedure then answers
    // false.
    rec->control = FindControlClass(rec->className);
    if (rec->control != nullptr && rec->control->attach != nullptr)
        rec->control->attach(rec, cs);
}

bool CallControlProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) {
    LRESULT dummy = 0;
    LRESULT& r = result != nullptr ? *result : dummy;
    // Cleared before the checks, so a window without a procedure leaves 0 in *result, not an old
    // value.
    r = 0;
    if (rec == nullptr || rec->control == nullptr || rec->control->procedure == nullptr)
        return false;
    return rec->control->procedure(rec, message, wParam, lParam, &r);
}

// The id goes into the low word of wParam and the code into the high word: id 5 with code 0x0300
// gives 0x03000005. Nothing is sent while the record is quiet.
void NotifyParentCommand(HWND control, UINT code) {
    WindowRecord* rec = FindRecord(control);
    if (rec == nullptr || rec->quiet)
        return;
    const HWND parent = ::GetParent(control);
    if (parent == nullptr)
        return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(rec->id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr) {
    WindowRecord* rec = FindRecord(control);
    if (rec == nullptr || hdr == nullptr)
        return 0;
    // Filled in before the quiet and parent checks, so the caller finds a complete header even
    // when nothing is sent. The parent gets this same pointer, so what it writes there is visible
    // to the caller.
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(rec->id);
    hdr->code = code;
    if (rec->quiet)
        return 0;
    const HWND parent = ::GetParent(control);
    if (parent == nullptr)
        return 0;
    return ::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(rec->id),
                         reinterpret_cast<LPARAM>(hdr));
}

QString TextOfParam(LPARAM lParam) {
    return QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam));
}

LRESULT CopyTextOut(const std::string& bytes, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || max == 0)
        return 0;
    // One byte is kept for the terminator, and the test for 0 above keeps max - 1 from wrapping
    // round. "hello" with max 4 copies "hel" and returns 3.
    const size_t n = std::min(bytes.size(), static_cast<size_t>(max) - 1);
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The earlier blocked state is remembered, so guards can nest: an inner one finds signals blocked
// and leaves them blocked when it ends.
ProgrammaticChange::ProgrammaticChange(QObject* object)
    : object_(object), wasBlocked_(object != nullptr && object->signalsBlocked()) {
    if (object != nullptr)
        object->blockSignals(true);
}

ProgrammaticChange::~ProgrammaticChange() {
    if (object_)
        object_->blockSignals(wasBlocked_);
}

}  // namespace corvane::win
