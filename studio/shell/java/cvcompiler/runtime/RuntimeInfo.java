package cvcompiler.runtime;

/**
 * The run-time archive that compiled applications are given on their class path. The studio's
 * stand-in compiler produces listings only, so the archive carries no more than its identity.
 */
public final class RuntimeInfo {
    public static final String NAME = "Corvane Runtime for Java";
    public static final String VERSION = "1.0";

    private RuntimeInfo() {
    }

    public static String describe() {
        return NAME + " " + VERSION;
    }
}
