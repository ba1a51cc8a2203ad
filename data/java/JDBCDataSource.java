import java.io.File;
import java.io.IOException;
import java.sql.CallableStatement;
import java.sql.Connection;
import java.sql.DatabaseMetaData;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.ResultSetMetaData;
import java.sql.SQLException;
import java.sql.Statement;
import java.sql.Types;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Properties;
import java.util.Set;
import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;
import org.xml.sax.SAXException;

/**
 * The Java half of a JDBC data source: one object per native data source, holding one
 * connection opened by a definition of the per-user list of JDBC data sources (jdbc.ini: driver
 * class, URL, driver properties), the statement last executed and its result. Every database
 * failure reaches the native side as an SQLException (with its chain); a missing driver class or
 * an unreadable list becomes one too. Used by one thread at a time.
 */
public class JDBCDataSource {
    /** The only fetch mode: results are read whole by doFetchAllRows. */
    static final int FETCH_WHOLE_RESULT = 2;

    /** Transaction levels as the native side numbers them. */
    static final int LEVEL_UNCOMMITTED = 1;
    static final int LEVEL_EXCLUSIVE = 2;

    private static volatile String definitionsPath;

    private Connection connection;
    private Statement statement;
    private ResultSet resultSet;
    private BoundParamArray boundParams;
    private int firstRow;
    private int lastRow;
    private int defaultIsolation = Connection.TRANSACTION_NONE;
    private int pendingLevel;

    public JDBCDataSource() {}

    /** Records where the definitions live; 1 when the file exists, else 0. */
    public static int initJDBCEnvironment(String path) {
        definitionsPath = path;
        return path != null && new File(path).isFile() ? 1 : 0;
    }

    /** Opens the named definition's connection; -1 when no definition has that name. */
    public int doConnect(String name, String user, String password) throws SQLException {
        Definition definition = Definition.find(definitionsPath, name);
        if (definition == null) {
            return -1;
        }
        doDisConnect();
        if (!definition.driverClass.isEmpty()) {
            try {
                Class.forName(definition.driverClass);
            } catch (ClassNotFoundException | LinkageError e) {
                throw new SQLException(
                        "The JDBC driver class " + definition.driverClass + " cannot be loaded: " + e,
                        "08001");
            }
        }
        Properties properties = new Properties();
        for (String[] pair : definition.properties) {
            properties.setProperty(pair[0], pair[1]);
        }
        if (user != null && !user.isEmpty()) {
            properties.setProperty("user", user);
        }
        if (password != null && !password.isEmpty()) {
            properties.setProperty("password", password);
        }
        connection = DriverManager.getConnection(definition.url, properties);
        defaultIsolation = connection.getTransactionIsolation();
        if (pendingLevel != 0) {
            int level = pendingLevel;
            pendingLevel = 0;
            setTransactionIsolation(level);
        }
        return 0;
    }

    public void doDisConnect() throws SQLException {
        closeStatement();
        Connection open = connection;
        connection = null;
        pendingLevel = 0;
        if (open != null) {
            open.close();
        }
    }

    /**
     * Runs a statement with its bound parameters. Rows before firstRow are skipped and rows after
     * lastRow are not read when they are not 0. The answer is the update count, or -1 when the
     * statement produced a result.
     */
    public int doExecute(String sql, int firstRow, int lastRow, BoundParamArray params, int mode)
            throws SQLException {
        Connection open = requireConnection();
        closeStatement();
        this.firstRow = firstRow;
        this.lastRow = lastRow;
        boundParams = params;
        boolean hasResult;
        if (params == null || params.size() == 0) {
            statement = open.createStatement();
            applyRowLimit(statement, lastRow);
            hasResult = statement.execute(sql);
        } else if (params.hasOutput()) {
            CallableStatement call = open.prepareCall(sql);
            statement = call;
            bind(call, params);
            applyRowLimit(call, lastRow);
            hasResult = call.execute();
            for (int i = 0; i < params.size(); i++) {
                BoundParamArray.Param p = params.get(i);
                if (p.isOutput()) {
                    String value = call.getString(i + 1);
                    p.value = value == null ? "" : value;
                }
            }
        } else {
            PreparedStatement prepared = open.prepareStatement(sql);
            statement = prepared;
            bind(prepared, params);
            applyRowLimit(prepared, lastRow);
            hasResult = prepared.execute();
        }
        if (hasResult) {
            resultSet = statement.getResultSet();
            return -1;
        }
        return statement.getUpdateCount();
    }

    /** Runs a count statement; its first value, or -1 when it gave none. */
    public int doExecuteCount(String sql, BoundParamArray params) throws SQLException {
        Connection open = requireConnection();
        PreparedStatement prepared = open.prepareStatement(sql);
        try {
            if (params != null) {
                bind(prepared, params);
            }
            try (ResultSet rows = prepared.executeQuery()) {
                if (!rows.next()) {
                    return -1;
                }
                return rows.getInt(1);
            }
        } finally {
            prepared.close();
        }
    }

    /** The whole result of the last execute; a table without columns when it gave none. */
    public ResultMeta doFetchAllRows() throws SQLException {
        ResultSet rows = resultSet;
        resultSet = null;
        if (rows == null) {
            return ResultMeta.empty();
        }
        try {
            return readResult(rows, firstRow, lastRow);
        } finally {
            rows.close();
        }
    }

    /** Without a connection there is no work to keep: a commit or roll back then fails. */
    public void doCommit() throws SQLException {
        Connection open = requireConnection();
        if (!open.getAutoCommit()) {
            open.commit();
        }
    }

    public void doRollback() throws SQLException {
        Connection open = requireConnection();
        if (!open.getAutoCommit()) {
            open.rollback();
        }
    }

    /**
     * Starts transaction mode: auto-commit off and the isolation the level asks for. An Exclusive
     * transaction gets the strongest isolation the database offers; an Uncommitted one reads
     * committed data when the database can.
     */
    public void setTransactionIsolation(int level) throws SQLException {
        if (connection == null) {
            pendingLevel = level;
            return;
        }
        connection.setAutoCommit(false);
        DatabaseMetaData meta = connection.getMetaData();
        int wanted = Connection.TRANSACTION_NONE;
        if (level == LEVEL_EXCLUSIVE) {
            int[] strongestFirst = {Connection.TRANSACTION_SERIALIZABLE,
                Connection.TRANSACTION_REPEATABLE_READ, Connection.TRANSACTION_READ_COMMITTED,
                Connection.TRANSACTION_READ_UNCOMMITTED};
            for (int candidate : strongestFirst) {
                if (meta.supportsTransactionIsolationLevel(candidate)) {
                    wanted = candidate;
                    break;
                }
            }
        } else if (level == LEVEL_UNCOMMITTED
                && meta.supportsTransactionIsolationLevel(Connection.TRANSACTION_READ_COMMITTED)) {
            wanted = Connection.TRANSACTION_READ_COMMITTED;
        }
        if (wanted != Connection.TRANSACTION_NONE
                && wanted != connection.getTransactionIsolation()) {
            connection.setTransactionIsolation(wanted);
        }
    }

    /** Ends transaction mode: the connection's own isolation and auto-commit come back. */
    public void clearTransactionConnection() throws SQLException {
        pendingLevel = 0;
        if (connection == null) {
            return;
        }
        if (!connection.getAutoCommit()) {
            connection.setAutoCommit(true);
        }
        if (defaultIsolation != Connection.TRANSACTION_NONE
                && connection.getTransactionIsolation() != defaultIsolation) {
            connection.setTransactionIsolation(defaultIsolation);
        }
    }

    public BoundParamArray getBoundParameters() {
        return boundParams;
    }

    public String getDBMSName() throws SQLException {
        return requireConnection().getMetaData().getDatabaseProductName();
    }

    public String getDBMSVersion() throws SQLException {
        return requireConnection().getMetaData().getDatabaseProductVersion();
    }

    /** 2 extended SQL grammar, 1 core, 0 minimum. */
    public int getDBMSGrammarSupport() throws SQLException {
        DatabaseMetaData meta = requireConnection().getMetaData();
        if (meta.supportsExtendedSQLGrammar()) {
            return 2;
        }
        return meta.supportsCoreSQLGrammar() ? 1 : 0;
    }

    /** The database's limit of connections at once; 0 when it states none. */
    public int getMaxConnections() throws SQLException {
        return requireConnection().getMetaData().getMaxConnections();
    }

    /**
     * The tables: catalogue, owner, name and type (as texts, empty for none). User tables only
     * means tables, views and synonyms.
     */
    public ResultMeta getTables(boolean userTablesOnly) throws SQLException {
        DatabaseMetaData meta = requireConnection().getMetaData();
        String[] kinds = userTablesOnly ? new String[] {"TABLE", "VIEW", "SYNONYM"} : null;
        String[] names = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE"};
        List<String[]> rows = new ArrayList<>();
        try (ResultSet tables = meta.getTables(null, null, "%", kinds)) {
            while (tables.next()) {
                String[] row = new String[names.length];
                for (int c = 0; c < names.length; c++) {
                    row[c] = text(tables.getString(names[c]));
                }
                rows.add(row);
            }
        }
        int[] types = {Types.VARCHAR, Types.VARCHAR, Types.VARCHAR, Types.VARCHAR};
        return new ResultMeta(names, types, rows);
    }

    /**
     * The columns of one table: name, java.sql.Types number, precision, length, nullable (1 or
     * 0) and primary key (1 or 0), all as texts. The table and owner are matched exactly, not as
     * patterns; an empty owner matches any.
     */
    public ResultMeta getColumns(String table, String owner) throws SQLException {
        DatabaseMetaData meta = requireConnection().getMetaData();
        String schema = owner == null || owner.isEmpty() ? null : owner;
        Set<String> keys = new HashSet<>();
        try (ResultSet primary = meta.getPrimaryKeys(null, schema, table)) {
            while (primary.next()) {
                keys.add(primary.getString("COLUMN_NAME"));
            }
        }
        String escape = meta.getSearchStringEscape();
        String[] names = {"COLUMN_NAME", "DATA_TYPE", "COLUMN_SIZE", "LENGTH", "NULLABLE",
            "PRIMARY_KEY"};
        List<String[]> rows = new ArrayList<>();
        try (ResultSet columns = meta.getColumns(
                     null, escapePattern(schema, escape), escapePattern(table, escape), "%")) {
            while (columns.next()) {
                if (!table.equals(columns.getString("TABLE_NAME"))) {
                    continue;
                }
                String name = text(columns.getString("COLUMN_NAME"));
                int size = columns.getInt("COLUMN_SIZE");
                int octets = columns.getInt("CHAR_OCTET_LENGTH");
                rows.add(new String[] {name, Integer.toString(columns.getInt("DATA_TYPE")),
                    Integer.toString(size), Integer.toString(octets > 0 ? octets : size),
                    columns.getInt("NULLABLE") == DatabaseMetaData.columnNullable ? "1" : "0",
                    keys.contains(name) ? "1" : "0"});
            }
        }
        int[] types = {Types.VARCHAR, Types.INTEGER, Types.INTEGER, Types.INTEGER,
            Types.INTEGER, Types.INTEGER};
        return new ResultMeta(names, types, rows);
    }

    // ---- helpers ----

    private Connection requireConnection() throws SQLException {
        if (connection == null) {
            throw new SQLException("The JDBC data source is not connected.", "08003");
        }
        return connection;
    }

    private void closeStatement() throws SQLException {
        ResultSet rows = resultSet;
        Statement open = statement;
        resultSet = null;
        statement = null;
        try {
            if (rows != null) {
                rows.close();
            }
        } finally {
            if (open != null) {
                open.close();
            }
        }
    }

    private static void applyRowLimit(Statement statement, int lastRow) throws SQLException {
        if (lastRow > 0) {
            statement.setMaxRows(lastRow);
        }
    }

    private static void bind(PreparedStatement statement, BoundParamArray params)
            throws SQLException {
        CallableStatement call =
                statement instanceof CallableStatement ? (CallableStatement) statement : null;
        for (int i = 0; i < params.size(); i++) {
            BoundParamArray.Param p = params.get(i);
            int index = i + 1;
            if (p.isInput()) {
                if (p.sqlType == Types.VARCHAR || p.sqlType == Types.CHAR
                        || p.sqlType == Types.LONGVARCHAR) {
                    statement.setString(index, p.value);
                } else {
                    statement.setObject(index, p.value, p.sqlType);
                }
            }
            if (call != null && p.isOutput()) {
                if (p.sqlType == Types.DECIMAL || p.sqlType == Types.NUMERIC) {
                    call.registerOutParameter(index, p.sqlType, p.decimals);
                } else {
                    call.registerOutParameter(index, p.sqlType);
                }
            }
        }
    }

    private static ResultMeta readResult(ResultSet rows, int firstRow, int lastRow)
            throws SQLException {
        ResultSetMetaData meta = rows.getMetaData();
        int columns = meta.getColumnCount();
        String[] names = new String[columns];
        int[] types = new int[columns];
        for (int c = 0; c < columns; c++) {
            names[c] = text(meta.getColumnLabel(c + 1));
            types[c] = meta.getColumnType(c + 1);
        }
        List<String[]> table = new ArrayList<>();
        int rowNumber = 0;
        while (rows.next()) {
            rowNumber++;
            if (lastRow > 0 && rowNumber > lastRow) {
                break;
            }
            if (rowNumber < firstRow) {
                continue;
            }
            String[] row = new String[columns];
            for (int c = 0; c < columns; c++) {
                row[c] = text(rows.getString(c + 1));
            }
            table.add(row);
        }
        return new ResultMeta(names, types, table);
    }

    private static String text(String value) {
        return value == null ? "" : value;
    }

    private static String escapePattern(String value, String escape) {
        if (value == null || escape == null || escape.isEmpty()) {
            return value;
        }
        StringBuilder out = new StringBuilder(value.length() + 8);
        for (int i = 0; i < value.length(); i++) {
            char ch = value.charAt(i);
            if (ch == '%' || ch == '_' || value.startsWith(escape, i)) {
                out.append(escape);
            }
            out.append(ch);
        }
        return out.toString();
    }

    /** One definition of the list of JDBC data sources. */
    static final class Definition {
        private static final java.nio.charset.Charset WINDOWS_1252 =
                java.nio.charset.Charset.forName("windows-1252");

        String name = "";
        String driverClass = "";
        String url = "";
        final List<String[]> properties = new ArrayList<>();

        /** The first definition whose name is the given one exactly; null when none is. */
        static Definition find(String path, String name) throws SQLException {
            if (path == null || name == null || !new File(path).isFile()) {
                return null;
            }
            Document document;
            try {
                DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
                // The list names a document type that is not shipped; nothing outside the file
                // is ever read.
                factory.setFeature(
                        "http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
                factory.setFeature("http://xml.org/sax/features/external-general-entities", false);
                factory.setFeature(
                        "http://xml.org/sax/features/external-parameter-entities", false);
                factory.setAttribute(XMLConstants.ACCESS_EXTERNAL_DTD, "");
                factory.setAttribute(XMLConstants.ACCESS_EXTERNAL_SCHEMA, "");
                factory.setExpandEntityReferences(false);
                DocumentBuilder builder = factory.newDocumentBuilder();
                document = builder.parse(new File(path));
            } catch (ParserConfigurationException | SAXException | IOException e) {
                throw new SQLException(
                        "The list of JDBC data sources " + path + " cannot be read: " + e, "HY000");
            }
            NodeList sources = document.getElementsByTagName("DataSource");
            for (int i = 0; i < sources.getLength(); i++) {
                Element source = (Element) sources.item(i);
                if (name.equals(childText(source, "DSN"))) {
                    return read(source);
                }
            }
            return null;
        }

        private static Definition read(Element source) {
            Definition definition = new Definition();
            definition.name = childText(source, "DSN");
            definition.driverClass = childText(source, "DriverClass").trim();
            definition.url = childText(source, "URL").trim();
            for (Node node = source.getFirstChild(); node != null; node = node.getNextSibling()) {
                if (node.getNodeType() != Node.ELEMENT_NODE
                        || !"Properties".equals(node.getNodeName())) {
                    continue;
                }
                for (Node item = node.getFirstChild(); item != null;
                        item = item.getNextSibling()) {
                    if (item.getNodeType() != Node.ELEMENT_NODE) {
                        continue;
                    }
                    String key = childText((Element) item, "Name");
                    if (!key.isEmpty()) {
                        definition.properties.add(
                                new String[] {key, childText((Element) item, "Value")});
                    }
                }
            }
            return definition;
        }

        /** The text of the first child element of that name; empty when there is none. */
        private static String childText(Element parent, String name) {
            for (Node node = parent.getFirstChild(); node != null; node = node.getNextSibling()) {
                if (node.getNodeType() == Node.ELEMENT_NODE && name.equals(node.getNodeName())) {
                    return fromCodePage(node.getTextContent());
                }
            }
            return "";
        }

        /**
         * The list declares ISO-8859-1 but holds the program's Windows-1252 bytes: characters
         * U+0080 to U+009F are those bytes and are read as the program means them.
         */
        private static String fromCodePage(String text) {
            for (int i = 0; i < text.length(); i++) {
                char ch = text.charAt(i);
                if (ch >= 0x80 && ch <= 0x9F) {
                    StringBuilder out = new StringBuilder(text.length());
                    for (int j = 0; j < text.length(); j++) {
                        char c = text.charAt(j);
                        if (c >= 0x80 && c <= 0x9F) {
                            out.append(new String(new byte[] {(byte) c}, WINDOWS_1252));
                        } else {
                            out.append(c);
                        }
                    }
                    return out.toString();
                }
            }
            return text;
        }
    }
}
