import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.PushbackInputStream;
import java.nio.charset.StandardCharsets;

/**
 * One section of header lines: keys and values in the order read. A line without a key keeps its
 * whole text as the value.
 */
public class MessageHeader {
    private String[] keys = new String[8];
    private String[] values = new String[8];
    private int nkeys;

    public MessageHeader() {
    }

    public MessageHeader(InputStream is) throws IOException {
        parseHeader(is);
    }

    /** The value of the last entry with the key (case ignored); null finds the last keyless one. */
    public synchronized String findValue(String k) {
        for (int i = nkeys; --i >= 0;) {
            if (k == null ? keys[i] == null : k.equalsIgnoreCase(keys[i])) {
                return values[i];
            }
        }
        return null;
    }

    /** The value of the entry with key k that follows the entry of key k holding value v. */
    public synchronized String findNextValue(String k, String v) {
        boolean found = false;
        for (int i = 0; i < nkeys; i++) {
            boolean sameKey = k == null ? keys[i] == null : k.equalsIgnoreCase(keys[i]);
            if (!sameKey) {
                continue;
            }
            if (found) {
                return values[i];
            }
            if (v == null ? values[i] == null : v.equals(values[i])) {
                found = true;
            }
        }
        return null;
    }

    public synchronized String getKey(int n) {
        return n >= 0 && n < nkeys ? keys[n] : null;
    }

    public synchronized String getValue(int n) {
        return n >= 0 && n < nkeys ? values[n] : null;
    }

    public synchronized int size() {
        return nkeys;
    }

    public synchronized void add(String k, String v) {
        grow();
        keys[nkeys] = k;
        values[nkeys] = v;
        nkeys++;
    }

    public synchronized void prepend(String k, String v) {
        grow();
        System.arraycopy(keys, 0, keys, 1, nkeys);
        System.arraycopy(values, 0, values, 1, nkeys);
        keys[0] = k;
        values[0] = v;
        nkeys++;
    }

    /** Replaces the value of the last entry with the key, or adds one. */
    public synchronized void set(String k, String v) {
        for (int i = nkeys; --i >= 0;) {
            if (k == null ? keys[i] == null : k.equalsIgnoreCase(keys[i])) {
                values[i] = v;
                return;
            }
        }
        add(k, v);
    }

    public synchronized void print(OutputStream out) {
        PrintStream p = out instanceof PrintStream ? (PrintStream) out : new PrintStream(out);
        p.print(toText());
        p.flush();
    }

    private String toText() {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < nkeys; i++) {
            if (keys[i] != null) {
                text.append(keys[i]).append(": ");
            }
            text.append(values[i] == null ? "" : values[i]).append("\r\n");
        }
        return text.append("\r\n").toString();
    }

    @Override
    public synchronized String toString() {
        return toText();
    }

    private void grow() {
        if (nkeys >= keys.length) {
            String[] k = new String[keys.length * 2];
            String[] v = new String[keys.length * 2];
            System.arraycopy(keys, 0, k, 0, nkeys);
            System.arraycopy(values, 0, v, 0, nkeys);
            keys = k;
            values = v;
        }
    }

    /**
     * Reads lines up to an empty line or the end. A line that starts with a blank or a tab
     * continues the line before it; its first blank is dropped, the rest joins directly.
     */
    public void parseHeader(InputStream is) throws IOException {
        PushbackInputStream in = is instanceof PushbackInputStream
            ? (PushbackInputStream) is : new PushbackInputStream(is, 2);
        synchronized (this) {
            nkeys = 0;
        }
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        while (true) {
            line.reset();
            if (!readPhysicalLine(in, line)) {
                break;  // end of the stream
            }
            if (line.size() == 0) {
                break;  // the empty line that ends the section
            }
            int next;
            while ((next = in.read()) == ' ' || next == '\t') {
                readPhysicalLine(in, line);
            }
            if (next != -1) {
                in.unread(next);
            }
            addLine(new String(line.toByteArray(), StandardCharsets.UTF_8));
        }
    }

    /** Appends one line's bytes without its end; false when the stream had ended already. */
    private static boolean readPhysicalLine(PushbackInputStream in, ByteArrayOutputStream line)
        throws IOException {
        int c = in.read();
        if (c == -1) {
            return false;
        }
        while (c != -1 && c != '\n' && c != '\r') {
            line.write(c);
            c = in.read();
        }
        if (c == '\r') {
            int after = in.read();
            if (after != '\n' && after != -1) {
                in.unread(after);
            }
        }
        return true;
    }

    private void addLine(String text) {
        int end = text.length();
        while (end > 0 && (text.charAt(end - 1) == ' ' || text.charAt(end - 1) == '\t')) {
            end--;
        }
        text = text.substring(0, end);
        int colon = text.indexOf(':');
        int blank = text.indexOf(' ');
        int tab = text.indexOf('\t');
        if (blank < 0 || (tab >= 0 && tab < blank)) {
            blank = tab;
        }
        if (colon < 0 || (blank >= 0 && blank < colon)) {
            add(null, text);
            return;
        }
        int start = colon + 1;
        while (start < text.length() && (text.charAt(start) == ' ' || text.charAt(start) == '\t')) {
            start++;
        }
        add(text.substring(0, colon), text.substring(start));
    }
}
