#pragma once
// Build dispatchers: one syntax check or one compile for J2EE of a source folder, done by the
// compiler for Java (the class cvcompiler/compiler/Dispatcher2 of Library/cvcompiler.jar) in the
// process's Java virtual machine. A dispatcher binds the class and makes one compiler object at
// construction, then runs one compiler step per RunNextStep; the build output pane drives it and
// parses each step's output.
//
// Texts cross to Java as the program's Windows-1252 bytes converted to UTF-16 and come back the
// same way ('?' for a character the code page lacks), so a folder named with a non-ASCII letter
// reaches the compiler intact.
//
// A binding that failed (no machine, the class or one of its methods missing, the constructor
// throwing) leaves the dispatcher not ready: it then calls nothing in Java and every step runs
// empty. A step that failed (the validity check said no, the method threw or answered null)
// leaves the output empty and says so through StepFailed, so that the pane can show an error
// naming the step; a pending Java exception is always cleared before the next call.
//
// Thread-safety: a dispatcher is used on the thread that made it (the user-interface thread),
// whose JNI environment it keeps.

#include <string>

#include "foundation/text.h"
#include "studio/shell/core/build_config.h"

struct JNIEnv_;
class _jclass;
class _jobject;
struct _jmethodID;

// The name the compiler for Java reports from GetProductName; a run starts only when the
// dispatcher's compiler answers it.
inline constexpr const char kCompilerProductName[] = "Corvane Compiler for Java";
inline constexpr const char kUnknownProduct[] = "<unknown product>";
inline constexpr const char kUnknownVersion[] = "<unknown version>";
// The compiler's class in JNI form.
inline constexpr const char kCompilerClassName[] = "cvcompiler/compiler/Dispatcher2";

// States: 0 not started, 1-6 the step that ran last, 7 finished.
enum TBuildStep : int32_t {
    kBuildStepNone = 0,
    kBuildStepSearch = 1,
    kBuildStepParse = 2,
    kBuildStepTranslate = 3,
    kBuildStepCompile = 4,
    kBuildStepLog = 5,
    kBuildStepClean = 6,
    kBuildStepFinished = 7,
};

// The Java method name of a step (1-6); null for any other state.
const char* BuildStepMethodName(int32_t state);

class TBuildDispatcher {
public:
    TBuildDispatcher(const TBuildDispatcher&) = delete;
    TBuildDispatcher& operator=(const TBuildDispatcher&) = delete;
    virtual ~TBuildDispatcher();

    // Appends the run's description (the head of the printed report).
    virtual void Describe(CText& text) const = 0;
    // Runs the next step; false when the dispatcher had already finished.
    virtual bool RunNextStep();
    // A new dispatcher of the same kind, bound afresh from a copy of the configuration (and
    // the same program folder). The caller owns it.
    virtual TBuildDispatcher* Clone() const = 0;
    // The state that follows the given one.
    virtual int32_t NextStep(int32_t state) const;

    // True when the machine, the class, its methods and the compiler object were all had.
    bool IsReady() const { return m_compiler != nullptr; }
    void Reset();
    void Stop() { m_state = kBuildStepFinished; }
    CText GetOutput() const { return m_output; }
    TBuildConfig& GetConfig() { return m_config; }
    const TBuildConfig& GetConfig() const { return m_config; }
    int32_t GetState() const { return m_state; }

    // The compiler's answers; "<unknown product>" / "<unknown version>" when empty or not had.
    CText GetProductName();
    CText GetProductVersion();
    bool IsProduct(const CText& name);

    // True when the step that ran last did not run or failed (not valid, an exception, a null
    // answer); GetFailure then says why. Cleared by the next step and by Reset.
    bool StepFailed() const { return !m_failure.IsEmpty(); }
    CText GetFailure() const { return m_failure; }
    // Why the dispatcher is not ready ("" when it is).
    CText GetBindFailure() const { return m_bindFailure; }

    // The class path handed to the compiler: <program>/Library/cvruntime.jar, then the lines of
    // <program>/Configuration/beanpaths.ini, joined with ':'.
    CText GetClassPath() const { return m_classPath; }
    const std::string& GetProgramFolder() const { return m_programFolder; }

protected:
    // Binds at once; the program folder is where Library and Configuration are looked for.
    TBuildDispatcher(const TBuildConfig& config, std::string programFolder);

private:
    void Bind();
    void ReleaseReferences();
    // Calls a "()Ljava/lang/String;" method; false when it threw. Null answers give "".
    bool CallText(_jmethodID* method, CText* out, bool* wasNull);
    // Clears a pending exception; its description (class and message) when there was one.
    bool TakeException(CText* description);

    int32_t m_state = kBuildStepNone;
    TBuildConfig m_config;
    CText m_output;
    CText m_failure;
    CText m_bindFailure;
    CText m_classPath;
    std::string m_programFolder;
    JNIEnv_* m_env = nullptr;
    _jclass* m_class = nullptr;     // global reference
    _jobject* m_compiler = nullptr;  // global reference
    _jmethodID* m_isValid = nullptr;
    _jmethodID* m_steps[6] = {};  // Search .. Clean
    _jmethodID* m_getProductName = nullptr;
    _jmethodID* m_getProductVersion = nullptr;
};

// Syntax check: Search and Parse.
class TBuildDispatcherSyntax : public TBuildDispatcher {
public:
    explicit TBuildDispatcherSyntax(const TBuildConfig& config);
    TBuildDispatcherSyntax(const TBuildConfig& config, std::string programFolder);
    void Describe(CText& text) const override;
    TBuildDispatcher* Clone() const override;
    int32_t NextStep(int32_t state) const override;
};

// Compile for J2EE: Search, Parse, Translate, Compile and Log.
class TBuildDispatcherCompile : public TBuildDispatcher {
public:
    explicit TBuildDispatcherCompile(const TBuildConfig& config);
    TBuildDispatcherCompile(const TBuildConfig& config, std::string programFolder);
    void Describe(CText& text) const override;
    TBuildDispatcher* Clone() const override;
    int32_t NextStep(int32_t state) const override;
};

// The class path for a program folder: the run-time archive, then every non-empty line of the
// bean-path file, each after a ':'. A missing or unreadable file adds nothing.
CText BuildCompilerClassPath(const std::string& programFolder);
