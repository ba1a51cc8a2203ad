import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PushbackInputStream;
import java.util.Enumeration;
import java.util.Locale;
import java.util.Vector;

/** The sections of an archive's manifest, in the order read. */
public class Manifest {
    private final Vector<MessageHeader> entries = new Vector<>();

    public Manifest() {
    }

    public Manifest(byte[] bytes) throws IOException {
        this(new ByteArrayInputStream(bytes));
    }

    public Manifest(InputStream is) throws IOException {
        PushbackInputStream in = new PushbackInputStream(is, 2);
        while (in.available() > 0) {
            MessageHeader section = new MessageHeader(in);
            // Blank lines between sections make no section of their own.
            if (section.size() > 0) {
                addEntry(section);
            }
        }
    }

    /** A manifest naming the files, folders walked recursively. */
    public Manifest(String[] files) throws IOException {
        MessageHeader global = new MessageHeader();
        global.add("Manifest-Version", "1.0");
        addEntry(global);
        for (String file : files) {
            addFile(new File(file));
        }
    }

    private void addFile(File file) throws IOException {
        if (file.isDirectory()) {
            String[] children = file.list();
            if (children != null) {
                for (String child : children) {
                    addFile(new File(file, child));
                }
            }
            return;
        }
        MessageHeader section = new MessageHeader();
        section.add("Name", file.getPath().replace(File.separatorChar, '/'));
        addEntry(section);
    }

    public Enumeration<MessageHeader> entries() {
        return entries.elements();
    }

    public MessageHeader entryAt(int i) {
        return entries.elementAt(i);
    }

    public int size() {
        return entries.size();
    }

    /** The section whose "Name" equals the name, or null. */
    public MessageHeader getEntry(String name) {
        for (MessageHeader section : entries) {
            String value = section.findValue("Name");
            if (value != null && value.equals(name)) {
                return section;
            }
        }
        return null;
    }

    public void addEntry(MessageHeader section) {
        entries.addElement(section);
    }

    public void stream(OutputStream out) throws IOException {
        MessageHeader first = entries.isEmpty() ? null : entries.elementAt(0);
        if (first == null || !"1.0".equals(first.findValue("Manifest-Version"))) {
            throw new IOException("Manifest file requires Manifest-Version: 1.0 in 1st header");
        }
        for (MessageHeader section : entries) {
            section.print(out);
        }
        out.flush();
    }

    public static boolean isManifestName(String name) {
        if (name == null) {
            return false;
        }
        if (name.startsWith("/")) {
            name = name.substring(1);
        }
        return name.toUpperCase(Locale.ROOT).equals("META-INF/MANIFEST.MF");
    }
}
