package cvcompiler.compiler;

/** A compiler of another age: it has no Clean step. It records calls as the scripted one does. */
public class Dispatcher2 {
    private static final StringBuilder calls = new StringBuilder();

    public static String Calls() {
        return calls.toString();
    }

    public Dispatcher2(String src, String dest, String customTags, String classPath,
                       boolean compileAll, boolean retainIntermediateFiles) {
        calls.append("<init> ");
    }

    public boolean IsValid() { calls.append("IsValid "); return true; }
    public String Search() { calls.append("Search "); return "INFO: Search\n"; }
    public String Parse() { calls.append("Parse "); return "INFO: Parse\n"; }
    public String Translate() { calls.append("Translate "); return "INFO: Translate\n"; }
    public String Compile() { calls.append("Compile "); return "INFO: Compile\n"; }
    public String Log() { calls.append("Log "); return "INFO: Log\n"; }
    public String GetProductName() { calls.append("GetProductName "); return "Corvane Compiler for Java"; }
    public String GetProductVersion() { calls.append("GetProductVersion "); return "0.1"; }
}
