/*
 * Learns which Java archive offers each bean class and maintains the path list that says where to
 * look. PrepareBeanRegistry drives the loading: it reads the list from $CLASSPATH and
 * beanpaths.ini, cuts it into tokens, lets a Java helper object open each archive not yet known,
 * and enters the class names it reports as chosen. Lookups by class name or identity then need
 * only the registry. AppendMissingArchives works the other way and writes chosen archives back to
 * the file. The registry and the file gate are module-wide and locked separately, and the gate
 * stays entered across a whole file operation.
 */
#include "handlers/beanlink/bean_registry.h"

#include <cstdlib>
#include <fstream>

#include "handlers/beanlink/bean_handler_methods.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/beanlink_text.h"
#include "handlers/beanlink/jni_layer.h"
#include "metaobj/identity.h"
#include "platform/registry/locations.h"

namespace beanlink {

// ---- CBeanArchiveRegistry ----

void CBeanArchiveRegistry::Add(const std::string& archivePath, const std::string& beanClassName) {
    std::lock_guard<std::mutex> hold(m_lock);
    // emplace leaves an existing entry alone, path and chosen flag included. Assigning here
    // instead would let a later archive take over a class name already registered.
    m_entries.emplace(beanClassName, BeanArchiveEntry{archivePath, beanClassName, false});
}

std::string CBeanArchiveRegistry::FindArchive(const std::string& beanClassName) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_entries.find(beanClassName);
    return it == m_entries.end() ? std::string() : it->second.archivePath;
}

void CBeanArchiveRegistry::MarkChosen(const std::string& beanClassName) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_entries.find(beanClassName);
    if (it != m_entries.end()) {
        it->second.chosen = true;
    }
}

void CBeanArchiveRegistry::DropUnchosen() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Nothing in the registry clears a chosen flag, so an entry marked once survives each later
    // call.
    std::erase_if(m_entries, [](const auto& entry) { return !entry.second.chosen; });
}

std::vector<ArchiveBeanPair> CBeanArchiveRegistry::ChosenArchives() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<ArchiveBeanPair> chosen;
    std::map<std::string, bool> seen;
    for (const auto& [name, entry] : m_entries) {
        // The chosen test must come first: an unchosen entry must not mark its archive as seen and
        // hide a chosen one after it. With A and B chosen in x.jar and C in y.jar, the result is
        // (x.jar, A), (y.jar, C).
        if (entry.chosen && seen.emplace(entry.archivePath, true).second) {
            chosen.emplace_back(entry.archivePath, name);
        }
    }
    return chosen;
}

bool CBeanArchiveRegistry::IsArchiveKnown(const std::string& archivePath) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [name, entry] : m_entries) {
        // An archive with only unchosen entries counts as unknown, so PrepareBeanRegistry still
        // lists it and marks its beans.
        if (entry.chosen && entry.archivePath == archivePath) {
            return true;
        }
    }
    return false;
}

size_t CBeanArchiveRegistry::GetCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
}

CBeanArchiveRegistry& BeanRegistry() {
    // The object is never deleted, so the reference stays valid even for code that runs while the
    // process shuts down.
    static CBeanArchiveRegistry* registry = new CBeanArchiveRegistry;
    return *registry;
}

// ---- CBeanPathFileGate ----

bool CBeanPathFileGate::EnterRead() {
    std::unique_lock<std::mutex> hold(m_lock);
    // The mutex guards just the counters and is free again once this returns; what keeps writers
    // out during the read is the raised m_readers. Each EnterRead therefore needs its LeaveRead on
    // every path.
    m_changed.wait(hold, [this] { return m_writers == 0; });
    ++m_readers;
    return true;
}

bool CBeanPathFileGate::LeaveRead() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_readers == 0) {
        return false;
    }
    if (--m_readers == 0) {
        m_changed.notify_all();
    }
    return true;
}

bool CBeanPathFileGate::EnterWrite() {
    std::unique_lock<std::mutex> hold(m_lock);
    // Waits for readers too, the caller's own included: a thread that enters as a writer before
    // leaving as a reader would wait forever.
    m_changed.wait(hold, [this] { return m_writers == 0 && m_readers == 0; });
    ++m_writers;
    return true;
}

bool CBeanPathFileGate::LeaveWrite() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_writers == 0) {
        return false;
    }
    --m_writers;
    // Readers and writers wait on the same condition variable, so all are woken and each tests its
    // own condition again.
    m_changed.notify_all();
    return true;
}

CBeanPathFileGate& BeanPathGate() {
    static CBeanPathFileGate* gate = new CBeanPathFileGate;
    return *gate;
}

// ---- The bean path list ----

const std::string& BeanPathFilePath() {
    static const std::string path = corvane::ConfigDir() + "/" + kBeanPathFileName;
    return path;
}

bool ReadBeanPathList(std::string& list) {
    list.clear();
    const char* classPath = std::getenv("CLASSPATH");
    if (classPath == nullptr) {
        return false;
    }
    list = classPath;
    for (char& c : list) {
        if (c == ':') {
            c = kBeanPathSeparator;
        }
    }
    // Appended after the replacement above, so a ':' inside a line of the file stays part of that
    // path.
    AppendBeanPathFile(list);
    return !list.empty();
}

void AppendBeanPathFile(std::string& list) {
    CBeanPathFileGate& gate = BeanPathGate();
    gate.EnterRead();
    std::ifstream in(BeanPathFilePath(), std::ios::binary);
    std::string line;
    // When the file cannot be opened the loop is skipped and the list stays as it was; the gate is
    // still left below.
    while (in.good()) {
        // A line is read to its end but kept only up to the limit: a longer line must not turn
        // into a second path.
        line.clear();
        char c = 0;
        bool any = false;
        while (in.get(c)) {
            any = true;
            if (c == '\n') {
                break;
            }
            if (line.size() < kMaxBeanPathLine) {
                line += c;
            }
        }
        // Nothing was read, so the previous newline was the last byte of the file. A last line
        // without a newline has set `any` and is still taken.
        if (!any) {
            break;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (list.empty() || list.back() != kBeanPathSeparator) {
            list += kBeanPathSeparator;
        }
        list += line;
    }
    gate.LeaveRead();
}

std::string NextPathToken(const std::string& list, size_t& position) {
    if (position == std::string::npos) {
        return "";
    }
    // Apart from the start, `position` stands on a separator, hence the + 1. For "a;;b" the calls
    // give "a" (position 1), then "b" after skipping the second ';' (position npos), then "".
    size_t start = position == 0 ? 0 : position + 1;
    while (start < list.size() && list[start] == kBeanPathSeparator) {
        ++start;
    }
    if (start >= list.size()) {
        position = std::string::npos;
        return "";
    }
    size_t end = list.find(kBeanPathSeparator, start);
    position = end;
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The enum value is the row index into kBeanHandlerMethods, so the enum and the table must keep
// the same order.
jmethodID Resolve(jclass handlerClass, BeanHandlerMethod method) {
    return jniGetMethodID(handlerClass, kBeanHandlerMethods[method].name,
                          kBeanHandlerMethods[method].signature);
}

}  // namespace

int32_t ListArchiveBeans(const std::string& archivePath, std::vector<std::string>& names) {
    int32_t asked = 0;
    jclass handlerClass = jniFindClass(kBeanHandlerClass);
    if (JavaExceptionPending() || handlerClass == nullptr) {
        return 0;
    }
    jstring path = NewJavaPath(archivePath);
    jobject handler = nullptr;
    if (!JavaExceptionPending() && path != nullptr) {
        jmethodID constructor =
            jniGetMethodID(handlerClass, kBeanHandlerMethods[kBeanHandlerInit].name,
                           kBeanHandlerMethods[kBeanHandlerInit].signature);
        if (!JavaExceptionPending() && constructor != nullptr) {
            handler = jniNewObject(handlerClass, constructor);
            if (JavaExceptionPending()) {
                handler = nullptr;
            }
        }
    }
    // All three methods are looked up before the archive is opened; if one is missing, nothing is
    // called and the result is 0.
    jmethodID initialize = nullptr;
    jmethodID getBeanCount = nullptr;
    jmethodID getBeanName = nullptr;
    if (handler != nullptr) {
        initialize = Resolve(handlerClass, kBeanHandlerInitialize);
        if (JavaExceptionPending()) {
            initialize = nullptr;
        }
        getBeanCount = Resolve(handlerClass, kBeanHandlerGetBeanCount);
        if (JavaExceptionPending()) {
            getBeanCount = nullptr;
        }
        getBeanName = Resolve(handlerClass, kBeanHandlerGetBeanName);
        if (JavaExceptionPending()) {
            getBeanName = nullptr;
        }
    }
    if (initialize != nullptr && getBeanCount != nullptr && getBeanName != nullptr) {
        jboolean opened = jniCallBooleanMethod(handler, initialize, path);
        if (!JavaExceptionPending() && opened == JNI_TRUE) {
            jint count = jniCallIntMethod(handler, getBeanCount);
            if (!JavaExceptionPending()) {
                for (jint i = 0; i < count; ++i) {
                    // Counted before the call, so a name that fails with an exception is included:
                    // if the third of five fails, the result is 3 and `names` has gained two.
                    ++asked;
                    auto name = static_cast<jstring>(jniCallObjectMethod(handler, getBeanName, i));
                    if (JavaExceptionPending()) {
                        break;
                    }
                    names.push_back(JavaTextOf(name));
                    if (name != nullptr) {
                        // Local references otherwise live until the native call returns to Java,
                        // so an archive with many beans would pile them up.
                        jniDeleteLocalRef(name);
                    }
                }
            }
        }
    }
    if (handler != nullptr) {
        jniDeleteLocalRef(handler);
    }
    if (path != nullptr) {
        jniDeleteLocalRef(path);
    }
    jniDeleteLocalRef(handlerClass);
    return asked;
}

namespace {

// The chosen archives that the list text does not hold anywhere.
std::vector<std::string> MissingArchives(const std::string& list) {
    std::vector<std::string> missing;
    for (const ArchiveBeanPair& chosen : BeanRegistry().ChosenArchives()) {
        if (list.find(chosen.first) == std::string::npos) {
            missing.push_back(chosen.first);
        }
    }
    return missing;
}

}  // namespace

bool AnyArchiveMissing() {
    // With nothing chosen the answer is known without reading the file.
    if (BeanRegistry().ChosenArchives().empty()) {
        return false;
    }
    std::string list;
    if (!ReadBeanPathList(list)) {
        return false;
    }
    return !MissingArchives(list).empty();
}

void AppendMissingArchives() {
    std::string list;
    if (!ReadBeanPathList(list)) {
        return;
    }
    // Worked out before the gate is entered as a writer, because ReadBeanPathList enters and
    // leaves it as a reader.
    std::vector<std::string> missing = MissingArchives(list);
    if (missing.empty()) {
        return;
    }
    CBeanPathFileGate& gate = BeanPathGate();
    gate.EnterWrite();
    // An output stream creates a missing file but not a missing folder.
    corvane::EnsureDirectory(corvane::ConfigDir());
    std::ofstream out(BeanPathFilePath(), std::ios::binary | std::ios::app);
    for (const std::string& path : missing) {
        out << path << '\n';
    }
    // Closing flushes the buffered lines while the gate is still held; the next reader then finds
    // them in the file.
    out.close();
    gate.LeaveWrite();
}

int32_t FindArchiveForIdentity(const char* identityText, std::string& path) {
    CObjectIdentity identity(identityText);
    std::string found = BeanRegistry().FindArchive(identity.GetObjectName().c_str());
    if (found.empty()) {
        // `path` keeps its old value when nothing is found, whereas HasArchive empties it.
        return 0;
    }
    path = found;
    return 1;
}

bool HasArchive(const std::string& beanClassName, std::string& path) {
    path = BeanRegistry().FindArchive(beanClassName);
    return !path.empty();
}

void PrepareBeanRegistry() {
    std::string list;
    // Without a list no Java machine is started.
    if (!ReadBeanPathList(list)) {
        return;
    }
    // A machine handed over by the host may have been started on another thread: this one
    // is attached here.
    if (StartJavaVM() == nullptr && AttachCurrentThreadEnv() == nullptr) {
        return;
    }
    CBeanArchiveRegistry& registry = BeanRegistry();
    size_t position = 0;
    for (std::string token = NextPathToken(list, position); !token.empty();
         token = NextPathToken(list, position)) {
        if (registry.IsArchiveKnown(token)) {
            continue;
        }
        std::vector<std::string> names;
        // A path that cannot be opened, or an archive without beans, is passed over and the
        // remaining tokens are still tried.
        if (ListArchiveBeans(token, names) <= 0) {
            continue;
        }
        for (const std::string& name : names) {
            if (!name.empty()) {
                registry.Add(token, name);
                // If another archive already holds this name, Add changed nothing and this marks
                // that earlier entry. An archive whose names are all taken thus gets no entry and
                // stays unknown to IsArchiveKnown.
                registry.MarkChosen(name);
            }
        }
    }
}

}  // namespace beanlink
