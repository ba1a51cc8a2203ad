import java.io.BufferedInputStream;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.FileWriter;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintWriter;
import java.net.URLConnection;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;
import java.util.zip.ZipEntry;
import java.util.zip.ZipInputStream;

/** Reads one archive into the shared class loader and finds the beans its manifest declares. */
public class JarLoader {
    private static final String SERIALIZED_TYPE = "application/java-serialized-object";
    private static final String SERIALIZED_TYPE_X = "application/x-java-serialized-object";
    private static final String CLASS_TYPE = "application/java-vm";
    private static final String CLASS_TYPE_X = "application/x-java-vm";
    private static final String MANIFEST_TYPE = "manifest/manifest";
    private static final String STREAM_TYPE = "input-stream/input-stream";

    private final String jarName;
    private final InputStream jarStream;
    private final SimpleClassLoader loader;

    public JarLoader(String jarName) throws FileNotFoundException {
        this.jarName = jarName;
        this.jarStream = new BufferedInputStream(new FileInputStream(jarName));
        this.loader = SimpleClassLoader.ourLoader;
    }

    public SimpleClassLoader getLoader() {
        return loader;
    }

    public String getJarPath() {
        return jarName;
    }

    /**
     * Appends a line to the log file that the system property "beanhandler.log" names; without it
     * nothing is written anywhere. Failures are ignored.
     */
    public static synchronized void slog(String text) {
        String path = System.getProperty("beanhandler.log");
        if (path == null || path.isEmpty()) {
            return;
        }
        try (PrintWriter out = new PrintWriter(new FileWriter(path, true))) {
            out.println(text);
        } catch (IOException | SecurityException e) {
            // The log is a diagnosis aid only.
        }
    }

    /** The archive's beans; null when reading failed. An archive without entries is an error. */
    public JarInfo loadJar() throws IOException {
        Vector<String> classList = new Vector<>();
        Vector<String> serList = new Vector<>();
        Manifest manifest = null;
        int entryCount = 0;
        try (ZipInputStream zis = new ZipInputStream(jarStream)) {
            ZipEntry entry;
            byte[] block = new byte[1024];
            while ((entry = zis.getNextEntry()) != null) {
                entryCount++;
                String name = entry.getName();
                ByteArrayOutputStream content = new ByteArrayOutputStream();
                int n;
                while ((n = zis.read(block)) > 0) {
                    content.write(block, 0, n);
                }
                byte[] bytes = content.toByteArray();
                String type = contentType(name, bytes);
                if (type.startsWith(SERIALIZED_TYPE) || type.startsWith(SERIALIZED_TYPE_X)) {
                    loader.putLocalResource(name, bytes, type);
                    serList.addElement(dotted(name, 4));
                } else if (type.startsWith(CLASS_TYPE) || type.startsWith(CLASS_TYPE_X)) {
                    loader.putClassResource(name, type);
                    String className = dotted(name, 6);
                    loader.putRawClass(className, bytes);
                    classList.addElement(className);
                    slog("add to class list " + className);
                } else if (type.equals(MANIFEST_TYPE)) {
                    manifest = new Manifest(bytes);
                    slog("create a new Manifest");
                } else {
                    loader.putLocalResource(name, bytes, type);
                }
            }
            if (entryCount == 0) {
                throw new IOException("JAR file is corrupt or empty");
            }
            slog("The size of classList is " + classList.size());
        } catch (IOException e) {
            if (entryCount == 0) {
                throw new IOException("JAR file is corrupt or empty", e);
            }
            slog("reading " + jarName + " failed: " + e);
            return null;
        } catch (RuntimeException e) {
            slog("reading " + jarName + " failed: " + e);
            return null;
        }
        slog("so far so good");
        return createJarInfo(classList, serList, manifest);
    }

    private static String contentType(String name, byte[] bytes) {
        if (Manifest.isManifestName(name)) {
            return MANIFEST_TYPE;
        }
        String type = null;
        try {
            type = URLConnection.guessContentTypeFromStream(new ByteArrayInputStream(bytes));
        } catch (IOException e) {
            type = null;
        }
        if (type == null && bytes.length >= 2 && (bytes[0] & 0xFF) == 0xAC
            && (bytes[1] & 0xFF) == 0xED) {
            type = SERIALIZED_TYPE;
        }
        return type != null ? type : STREAM_TYPE;
    }

    /** The entry name without its extension of the given length, '/' turned into '.'. */
    private static String dotted(String name, int extensionLength) {
        int end = Math.max(0, name.length() - extensionLength);
        return name.substring(0, end).replace('/', '.');
    }

    private JarInfo createJarInfo(Vector<String> classList, Vector<String> serList,
                                  Manifest manifest) {
        Hashtable<String, Boolean> prototypes = new Hashtable<>();
        Hashtable<String, MessageHeader> sections = new Hashtable<>();
        if (manifest != null) {
            for (Enumeration<MessageHeader> e = manifest.entries(); e.hasMoreElements();) {
                MessageHeader section = e.nextElement();
                String isBean = section.findValue("Java-Bean");
                String name = section.findValue("Name");
                if (isBean == null || !isBean.equalsIgnoreCase("True") || name == null) {
                    continue;
                }
                boolean fromPrototype = true;
                if (name.endsWith(".class")) {
                    fromPrototype = false;
                    name = name.substring(0, name.length() - 6);
                } else if (name.endsWith(".ser")) {
                    name = name.substring(0, name.length() - 4);
                }
                name = name.replace('/', '.');
                slog(name);
                prototypes.put(name, fromPrototype);
                sections.put(name, section);
            }
        }
        String[] beanNames = new String[prototypes.size()];
        boolean[] fromPrototype = new boolean[beanNames.length];
        MessageHeader[] manifestData = new MessageHeader[beanNames.length];
        int i = 0;
        for (Enumeration<String> keys = prototypes.keys(); keys.hasMoreElements(); i++) {
            String name = keys.nextElement();
            beanNames[i] = name;
            fromPrototype[i] = prototypes.get(name);
            manifestData[i] = sections.get(name);
        }
        return new JarInfo(jarName, loader, beanNames, fromPrototype, manifestData);
    }

    /** Reads the archive, then asks the shared loader for the class. */
    public Class<?> loadClass(String name) throws IOException, ClassNotFoundException {
        loadJar();
        return loader.loadClass(name);
    }
}
