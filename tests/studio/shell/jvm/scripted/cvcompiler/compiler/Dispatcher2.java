package cvcompiler.compiler;

/**
 * A compiler for the dispatcher's tests: it records every call and does what its source folder
 * text asks ("invalid", "throw:<method>", "null:<method>", "noname"). Each step answers its own
 * name and the constructor's arguments, so that what crossed from the studio can be read back.
 */
public class Dispatcher2 {
    private static final StringBuilder calls = new StringBuilder();

    private final String script;
    private final String arguments;

    public static String Calls() {
        return calls.toString();
    }

    public Dispatcher2(String src, String dest, String customTags, String classPath,
                       boolean compileAll, boolean retainIntermediateFiles) {
        record("<init>");
        script = src;
        arguments = src + "|" + dest + "|" + customTags + "|" + classPath + "|" + compileAll + "|"
                    + retainIntermediateFiles;
        if (script.contains("throw:<init>")) {
            throw new IllegalStateException("cannot start");
        }
    }

    private static void record(String name) {
        calls.append(name).append(' ');
    }

    private String step(String name) {
        record(name);
        if (script.contains("throw:" + name)) {
            throw new IllegalStateException(name + " broke");
        }
        if (script.contains("null:" + name)) {
            return null;
        }
        return "INFO: " + name + " " + arguments + "\n";
    }

    public boolean IsValid() {
        record("IsValid");
        if (script.contains("throw:IsValid")) {
            throw new IllegalStateException("IsValid broke");
        }
        return !script.contains("invalid");
    }

    public String Search() { return step("Search"); }
    public String Parse() { return step("Parse"); }
    public String Translate() { return step("Translate"); }
    public String Compile() { return step("Compile"); }
    public String Log() { return step("Log"); }
    public String Clean() { return step("Clean"); }

    public String GetProductName() {
        record("GetProductName");
        return script.contains("noname") ? "" : "Corvane Compiler for Java";
    }

    public String GetProductVersion() {
        record("GetProductVersion");
        return script.contains("noname") ? null : "9.1";
    }
}
