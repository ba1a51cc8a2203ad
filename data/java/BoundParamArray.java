import java.util.ArrayList;
import java.util.List;

/**
 * The bound parameters of one statement, in the order of their markers. The native data source
 * fills it before an execute; after the execute, output and input-output parameters hold the
 * values the database returned. Used by one thread at a time.
 */
public class BoundParamArray {
    /** Directions as the native side numbers them. */
    static final int INPUT = 0;
    static final int OUTPUT = 1;
    static final int INPUT_OUTPUT = 2;

    static final class Param {
        String value;
        final int sqlType;
        final int direction;
        final int size;
        final int decimals;

        Param(String value, int sqlType, int direction, int size, int decimals) {
            this.value = value;
            this.sqlType = sqlType;
            this.direction = direction;
            this.size = size;
            this.decimals = decimals;
        }

        boolean isOutput() {
            return direction == OUTPUT || direction == INPUT_OUTPUT;
        }

        boolean isInput() {
            return direction != OUTPUT;
        }
    }

    private final List<Param> params = new ArrayList<>();

    public BoundParamArray() {}

    /** Appends a parameter; the answer is its index, from 0. */
    public int addBoundParam(String value, int sqlType, int direction, int size, int decimals) {
        params.add(new Param(value, sqlType, direction, size, decimals));
        return params.size() - 1;
    }

    /** The parameter's value (after an execute, what the database returned for an output). */
    public String getBoundParamValue(int index) {
        if (index < 0 || index >= params.size()) {
            return null;
        }
        return params.get(index).value;
    }

    int size() {
        return params.size();
    }

    Param get(int index) {
        return params.get(index);
    }

    boolean hasOutput() {
        for (Param p : params) {
            if (p.isOutput()) {
                return true;
            }
        }
        return false;
    }
}
