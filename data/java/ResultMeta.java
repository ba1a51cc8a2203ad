import java.util.ArrayList;
import java.util.List;

/**
 * A result table read whole from the database: column names, their java.sql.Types numbers and
 * every row as texts (an SQL NULL is the empty text). Rows and columns count from 0. Immutable
 * once built; the native side reads it from one thread.
 */
public class ResultMeta {
    private final String[] names;
    private final int[] types;
    private final List<String[]> rows;

    ResultMeta(String[] names, int[] types, List<String[]> rows) {
        this.names = names;
        this.types = types;
        this.rows = rows;
    }

    /** A table without columns or rows. */
    static ResultMeta empty() {
        return new ResultMeta(new String[0], new int[0], new ArrayList<>());
    }

    public int getRowCount() {
        return rows.size();
    }

    public int getColumnCount() {
        return names.length;
    }

    /** The column's name, or null outside the table. */
    public String getColumnName(int column) {
        if (column < 0 || column >= names.length) {
            return null;
        }
        return names[column];
    }

    public int[] getColumnTypes() {
        return types.clone();
    }

    /** The value at (row, column), or null outside the table. */
    public String getResult(int row, int column) {
        if (row < 0 || row >= rows.size() || column < 0 || column >= names.length) {
            return null;
        }
        return rows.get(row)[column];
    }
}
