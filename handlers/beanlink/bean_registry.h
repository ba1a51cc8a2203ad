#pragma once
// Which Java archive holds each bean. A bean is named to the studio by its class name alone, so
// the module keeps one registry of (archive, class name) entries, filled once per module
// lifetime from the bean path list ($CLASSPATH, split at ':', followed by the lines of
// beanpaths.ini in the per-user configuration folder) and by the bean chooser. The first archive
// added for a class name wins.
//
// Thread-safety: every registry operation holds the registry's own lock; beanpaths.ini is read
// under the gate as a reader and extended under it as a writer.

#include <jni.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace beanlink {

// The separator of the plug-in's own path lists.
constexpr char kBeanPathSeparator = ';';
// The bean path file's name in the configuration folder.
constexpr char kBeanPathFileName[] = "beanpaths.ini";
// The longest line of beanpaths.ini that is read; the rest of a longer line is dropped.
constexpr size_t kMaxBeanPathLine = 2047;

struct BeanArchiveEntry {
    std::string archivePath;
    std::string beanClassName;
    bool chosen = false;
};

// (archive path, bean class name)
using ArchiveBeanPair = std::pair<std::string, std::string>;

class CBeanArchiveRegistry {
public:
    // An unchosen entry; nothing changes when the class name has one.
    void Add(const std::string& archivePath, const std::string& beanClassName);
    // The archive of the class name, or "".
    std::string FindArchive(const std::string& beanClassName) const;
    void MarkChosen(const std::string& beanClassName);
    void DropUnchosen();
    // The chosen entries, one per archive: the first in class-name order.
    std::vector<ArchiveBeanPair> ChosenArchives() const;
    // The path is (byte for byte) the archive of a chosen entry.
    bool IsArchiveKnown(const std::string& archivePath) const;
    size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, BeanArchiveEntry> m_entries;  // by class name, byte order
};

// The module's registry.
CBeanArchiveRegistry& BeanRegistry();

// Readers share the gate, a writer has it alone. Unlike a mutex it is not owned by a thread:
// the last reader out frees it whichever thread took it first. Leaving a gate that was not
// entered answers false.
class CBeanPathFileGate {
public:
    bool EnterRead();
    bool LeaveRead();
    bool EnterWrite();
    bool LeaveWrite();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int32_t m_readers = 0;
    int32_t m_writers = 0;
};

CBeanPathFileGate& BeanPathGate();

// beanpaths.ini in the per-user configuration folder (computed once).
const std::string& BeanPathFilePath();

// $CLASSPATH (its ':' turned into ';') followed by the file's lines; false when the result is
// empty or $CLASSPATH is not set (the file is then not read).
bool ReadBeanPathList(std::string& list);
// Appends the file's non-empty lines, each after a ';' unless the list already ends with one
// (an empty list gets one too).
void AppendBeanPathFile(std::string& list);
// The next non-empty token after `position` (0 at the start; std::string::npos once nothing is
// left); moves `position` to the separator that ends the token or to npos. "" when none is left.
std::string NextPathToken(const std::string& list, size_t& position);
// Appends the bean class names of the archive, as the Java side lists them; the number of names
// asked for (names gathered before a Java exception stay and count).
int32_t ListArchiveBeans(const std::string& archivePath, std::vector<std::string>& names);
// A chosen archive is missing from the bean path list (substring search).
bool AnyArchiveMissing();
// Appends each chosen archive missing from the list to beanpaths.ini; nothing when the list
// cannot be read.
void AppendMissingArchives();
// The archive of the identity's object name; 1 when found.
int32_t FindArchiveForIdentity(const char* identityText, std::string& path);
bool HasArchive(const std::string& beanClassName, std::string& path);
// Lists every archive of the bean path list not yet known and registers its beans as chosen.
void PrepareBeanRegistry();

}  // namespace beanlink
