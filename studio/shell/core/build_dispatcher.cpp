/*
 * Drives a Java compiler object through JNI, one build step per call. Construction runs Bind,
 * which looks up the class and its methods and makes the object; if that fails, m_compiler stays
 * null and no step reaches Java. RunNextStep asks the virtual NextStep for the following state,
 * checks that the build is valid and calls that step's method, leaving the answer in m_output or
 * the reason in m_failure. The two derived classes supply the order of the steps and the
 * description of the run.
 */
#include "studio/shell/core/build_dispatcher.h"

#include <jni.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "engine/java_text.h"
#include "engine/java_vm_host.h"

namespace {

// Four strings, then two booleans. Bind passes its arguments to NewObject in this order, and since
// that call is variadic the C++ compiler does not check them against the signature.
constexpr const char kConstructorSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ZZ)V";
constexpr const char kTextSignature[] = "()Ljava/lang/String;";

// The order follows the states 1 to 6, so a state's name sits at index state - 1:
// kBuildStepTranslate is 3 and finds "Translate" at index 2. Bind fills m_steps in the same order.
constexpr const char* kStepMethods[6] = {"Search", "Parse", "Translate", "Compile", "Log", "Clean"};

// The Windows-1252 bytes of a Java string.
CText TextOfJavaString(JNIEnv* env, jstring value) {
    CText text;
    JavaStringToText(env, value, &text);
    return text;
}

// The stored (Windows-1252) form of a native name, its bytes as they are when it has none.
std::string StoredOrRaw(const std::string& native) {
    std::optional<std::string> stored = StoredNameOf(native);
    return stored ? *stored : native;
}

}  // namespace

const char* BuildStepMethodName(int32_t state) {
    return state >= kBuildStepSearch && state <= kBuildStepClean ? kStepMethods[state - 1]
                                                                 : nullptr;
}

CText BuildCompilerClassPath(const std::string& programFolder) {
    std::string path = StoredOrRaw(programFolder) + "/Library/cvruntime.jar";
    // The file is opened under the native folder name, while the class path above starts with the
    // stored form, because its text is converted from Windows-1252 on the way to Java.
    std::ifstream beans(programFolder + "/Configuration/beanpaths.ini", std::ios::binary);
    std::string line;
    while (beans && std::getline(beans, line)) {
        // Read as a text file: a line written with a carriage return ends before it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            path += ':';
            path += line;
        }
    }
    return CText(path.c_str());
}

TBuildDispatcher::TBuildDispatcher(const TBuildConfig& config, std::string programFolder)
    : m_config(config), m_programFolder(std::move(programFolder)) {
    Bind();
}

TBuildDispatcher::~TBuildDispatcher() {
    ReleaseReferences();
}

// Serves the destructor and the case in Bind where only one of the two global references could be
// made. Nulling both pointers makes a second call harmless and turns IsReady false.
void TBuildDispatcher::ReleaseReferences() {
    if (m_env != nullptr) {
        if (m_compiler != nullptr) {
            m_env->DeleteGlobalRef(m_compiler);
        }
        if (m_class != nullptr) {
            m_env->DeleteGlobalRef(m_class);
        }
    }
    m_compiler = nullptr;
    m_class = nullptr;
}

// Returns false and leaves the description untouched when nothing is pending. Otherwise the
// exception is cleared and true is returned, even if no text could be got from it.
bool TBuildDispatcher::TakeException(CText* description) {
    if (m_env == nullptr || !m_env->ExceptionCheck()) {
        return false;
    }
    jthrowable thrown = m_env->ExceptionOccurred();
    // The throwable is fetched first because clearing drops it, and the clearing must precede the
    // lookups below: JNI allows hardly any calls while an exception is pending.
    m_env->ExceptionClear();
    CText said("a Java exception");
    if (thrown != nullptr) {
        jclass kind = m_env->GetObjectClass(thrown);
        jmethodID toString =
            kind != nullptr ? m_env->GetMethodID(kind, "toString", kTextSignature) : nullptr;
        jobject text = toString != nullptr ? m_env->CallObjectMethod(thrown, toString) : nullptr;
        // The toString lookup or call can itself throw. That second exception is cleared too, and
        // the general text set above remains.
        if (m_env->ExceptionCheck()) {
            m_env->ExceptionClear();
        } else if (text != nullptr) {
            said = TextOfJavaString(m_env, static_cast<jstring>(text));
        }
        if (text != nullptr) {
            m_env->DeleteLocalRef(text);
        }
        if (kind != nullptr) {
            m_env->DeleteLocalRef(kind);
        }
        m_env->DeleteLocalRef(thrown);
    }
    if (description != nullptr) {
        *description = said;
    }
    return true;
}

// Each early return leaves m_compiler null and a reason in m_bindFailure. The class path is built
// first, so GetClassPath has an answer even without a Java machine.
void TBuildDispatcher::Bind() {
    m_classPath = BuildCompilerClassPath(m_programFolder);
    m_env = GetThreadJNIEnv();
    if (m_env == nullptr) {
        m_bindFailure = "No Java virtual machine";
        return;
    }
    jclass found = m_env->FindClass(kCompilerClassName);
    if (found == nullptr) {
        TakeException(nullptr);
        m_bindFailure = "The compiler class ";
        m_bindFailure.AppendString(kCompilerClassName);
        m_bindFailure.AppendString(" was not found");
        return;
    }
    jmethodID constructor = m_env->GetMethodID(found, "<init>", kConstructorSignature);
    // From here each lookup is made only if the one before it succeeded, since a failed
    // GetMethodID leaves an exception pending.
    m_isValid = constructor != nullptr ? m_env->GetMethodID(found, "IsValid", "()Z") : nullptr;
    bool bound = m_isValid != nullptr;
    for (int i = 0; i < 6 && bound; ++i) {
        m_steps[i] = m_env->GetMethodID(found, kStepMethods[i], kTextSignature);
        bound = m_steps[i] != nullptr;
    }
    if (bound) {
        m_getProductName = m_env->GetMethodID(found, "GetProductName", kTextSignature);
        m_getProductVersion = m_getProductName != nullptr
                                  ? m_env->GetMethodID(found, "GetProductVersion", kTextSignature)
                                  : nullptr;
        bound = m_getProductVersion != nullptr;
    }
    if (!bound) {
        // A compiler of another make or age: nothing of it may be called.
        TakeException(nullptr);
        m_env->DeleteLocalRef(found);
        m_bindFailure = "The compiler class lacks a method the studio calls";
        return;
    }
    jstring texts[4] = {NewJavaString(m_env, m_config.m_sourceDirectory),
                        NewJavaString(m_env, m_config.m_destinationDirectory),
                        NewJavaString(m_env, m_config.m_customTagsDirectory),
                        NewJavaString(m_env, m_classPath)};
    jobject made = nullptr;
    // If one of the strings is missing, the constructor is not called; made stays null and takes
    // the failure path below.
    if (texts[0] != nullptr && texts[1] != nullptr && texts[2] != nullptr && texts[3] != nullptr) {
        made = m_env->NewObject(
            found, constructor, texts[0], texts[1], texts[2], texts[3],
            static_cast<jboolean>(m_config.m_bCompileAll ? JNI_TRUE : JNI_FALSE),
            static_cast<jboolean>(m_config.m_bRetainIntermediateFiles ? JNI_TRUE : JNI_FALSE));
    }
    CText thrown;
    const bool threw = TakeException(&thrown);
    for (jstring text : texts) {
        if (text != nullptr) {
            m_env->DeleteLocalRef(text);
        }
    }
    if (made == nullptr || threw) {
        if (made != nullptr) {
            m_env->DeleteLocalRef(made);
        }
        m_env->DeleteLocalRef(found);
        m_bindFailure = "The compiler object could not be made";
        if (threw) {
            m_bindFailure.AppendString(": ");
            m_bindFailure.AppendText(thrown);
        }
        return;
    }
    // Local references do not outlast the native frame they belong to, but the object is needed by
    // later RunNextStep calls, so both become global. Holding the class also keeps it from being
    // unloaded, which would make the stored method ids invalid.
    m_class = static_cast<jclass>(m_env->NewGlobalRef(found));
    m_compiler = m_env->NewGlobalRef(made);
    m_env->DeleteLocalRef(made);
    m_env->DeleteLocalRef(found);
    if (m_class == nullptr || m_compiler == nullptr) {
        TakeException(nullptr);
        ReleaseReferences();
        m_bindFailure = "The compiler object could not be kept";
    }
}

// Needs a ready dispatcher, as it uses m_env and m_compiler unchecked. On a false return, out
// holds the exception's description instead of an answer.
bool TBuildDispatcher::CallText(jmethodID method, CText* out, bool* wasNull) {
    *out = "";
    *wasNull = false;
    jobject answer = m_env->CallObjectMethod(m_compiler, method);
    CText thrown;
    if (TakeException(&thrown)) {
        if (answer != nullptr) {
            m_env->DeleteLocalRef(answer);
        }
        *out = thrown;
        return false;
    }
    if (answer == nullptr) {
        *wasNull = true;
        return true;
    }
    *out = TextOfJavaString(m_env, static_cast<jstring>(answer));
    m_env->DeleteLocalRef(answer);
    return true;
}

// A dispatcher that does not override this finishes on its first RunNextStep without calling Java.
int32_t TBuildDispatcher::NextStep(int32_t /*state*/) const {
    return kBuildStepFinished;
}

// The result tells whether the state moved on, not whether the step succeeded; a failed step also
// returns true, and the next call goes on to the following state. A syntax check returns true for
// Search, for Parse and for the move to finished, then false on the fourth call.
bool TBuildDispatcher::RunNextStep() {
    if (m_state == kBuildStepFinished) {
        return false;
    }
    m_state = NextStep(m_state);
    m_output = "";
    m_failure = "";
    const char* step = BuildStepMethodName(m_state);
    if (step == nullptr) {
        return true;
    }
    // The step name begins each message below. Until it is cleared at the end, StepFailed answers
    // true, so every early return from here on counts as a failure.
    m_failure = step;
    if (!IsReady()) {
        m_failure.AppendString(" did not run: the compiler for Java is not available");
        return true;
    }
    // Validity is asked anew before each step. The exception check comes before the answer is
    // used, because the value returned by a call that threw means nothing.
    const jboolean valid = m_env->CallBooleanMethod(m_compiler, m_isValid);
    CText thrown;
    if (TakeException(&thrown)) {
        m_failure.AppendString(" did not run: IsValid failed: ");
        m_failure.AppendText(thrown);
        return true;
    }
    if (valid == JNI_FALSE) {
        m_failure.AppendString(" did not run: the compiler found the build not valid");
        return true;
    }
    CText answer;
    bool wasNull = false;
    // The state is between 1 and 6 here, since BuildStepMethodName gave a name for it, so the
    // index stays within m_steps.
    if (!CallText(m_steps[m_state - 1], &answer, &wasNull)) {
        m_failure.AppendString(" failed: ");
        m_failure.AppendText(answer);
        return true;
    }
    if (wasNull) {
        m_failure.AppendString(" failed: the compiler answered nothing");
        return true;
    }
    m_output = answer;
    m_failure = "";
    return true;
}

// Only the run starts over: the Java object stays the one made at construction, with the folders
// and flags it was given then. Changes made later through GetConfig do not reach it; Clone binds a
// new object from the current configuration.
void TBuildDispatcher::Reset() {
    m_output = "";
    m_failure = "";
    m_state = kBuildStepNone;
}

CText TBuildDispatcher::GetProductName() {
    CText answer;
    bool wasNull = false;
    // IsReady must come first, as it guards the call after it. If the method throws, the exception
    // text left in answer is dropped in favour of the placeholder.
    if (!IsReady() || !CallText(m_getProductName, &answer, &wasNull) || answer.IsEmpty()) {
        return CText(kUnknownProduct);
    }
    return answer;
}

CText TBuildDispatcher::GetProductVersion() {
    CText answer;
    bool wasNull = false;
    if (!IsReady() || !CallText(m_getProductVersion, &answer, &wasNull) || answer.IsEmpty()) {
        return CText(kUnknownVersion);
    }
    return answer;
}

// Letter case is ignored. A dispatcher that is not ready compares as "<unknown product>", so it
// does not match a real product name.
bool TBuildDispatcher::IsProduct(const CText& name) {
    return GetProductName().CompareNoCase(name) == 0;
}

// ---- Syntax check ----

TBuildDispatcherSyntax::TBuildDispatcherSyntax(const TBuildConfig& config)
    : TBuildDispatcherSyntax(config, ::GetProgramFolder()) {}

TBuildDispatcherSyntax::TBuildDispatcherSyntax(const TBuildConfig& config,
                                               std::string programFolder)
    : TBuildDispatcher(config, std::move(programFolder)) {}

void TBuildDispatcherSyntax::Describe(CText& text) const {
    text.AppendString("Source Directory: ");
    text.AppendText(GetConfig().m_sourceDirectory);
    text.AppendString("\nCustom Tags Directory: ");
    text.AppendText(GetConfig().m_customTagsDirectory);
    text.AppendString("\n \n");
}

TBuildDispatcher* TBuildDispatcherSyntax::Clone() const {
    return new TBuildDispatcherSyntax(GetConfig(), GetProgramFolder());
}

// The states run 0, 1, 2, 7: after Parse the check is finished, and Translate and the later steps
// are not called.
int32_t TBuildDispatcherSyntax::NextStep(int32_t state) const {
    switch (state) {
        case kBuildStepNone:
            return kBuildStepSearch;
        case kBuildStepSearch:
            return kBuildStepParse;
        default:
            return kBuildStepFinished;
    }
}

// ---- Compile for J2EE ----

TBuildDispatcherCompile::TBuildDispatcherCompile(const TBuildConfig& config)
    : TBuildDispatcherCompile(config, ::GetProgramFolder()) {}

TBuildDispatcherCompile::TBuildDispatcherCompile(const TBuildConfig& config,
                                                 std::string programFolder)
    : TBuildDispatcher(config, std::move(programFolder)) {}

void TBuildDispatcherCompile::Describe(CText& text) const {
    text.AppendString("Source Directory: ");
    text.AppendText(GetConfig().m_sourceDirectory);
    text.AppendString("\nDestination Directory: ");
    text.AppendText(GetConfig().m_destinationDirectory);
    text.AppendString("\nCustom Tags Directory: ");
    text.AppendText(GetConfig().m_customTagsDirectory);
    text.AppendString("\n \n");
}

TBuildDispatcher* TBuildDispatcherCompile::Clone() const {
    return new TBuildDispatcherCompile(GetConfig(), GetProgramFolder());
}

// The states run 0 to 5 and then 7: Compile (4) leads to Log (5), and Log takes the default
// branch, so Clean is not called. Adding 1 relies on the step numbers in TBuildStep being
// consecutive.
int32_t TBuildDispatcherCompile::NextStep(int32_t state) const {
    switch (state) {
        case kBuildStepNone:
        case kBuildStepSearch:
        case kBuildStepParse:
        case kBuildStepTranslate:
        case kBuildStepCompile:
            return state + 1;
        default:
            return kBuildStepFinished;
    }
}
