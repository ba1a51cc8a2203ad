import java.beans.Beans;
import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;
import java.nio.file.Files;
import java.util.Hashtable;
import java.util.Objects;

/**
 * Defines the classes of the archives read into it and serves their other entries as resources.
 * Class files are kept as bytes and defined on first request.
 */
public class SimpleClassLoader extends ClassLoader {
    private static final String CLASS_MARKER = "A CLASS FILE";
    private static final String URL_PROTOCOL = "simpleresource";
    private static final boolean DEBUG = Boolean.getBoolean("beanhandler.debug");
    private static final Hashtable<String, SimpleClassLoader> loaders = new Hashtable<>();

    /** The loader every archive shares. */
    public static final SimpleClassLoader ourLoader;

    static {
        String handlers = System.getProperty("java.protocol.handler.pkgs");
        System.setProperty("java.protocol.handler.pkgs",
                           (handlers == null ? "" : handlers) + "|sun.beanbox");
        ourLoader = createLoader("BeanBox", null);
    }

    private final String cookie;
    private final File localResourceDirectory;
    private final Hashtable<String, InputStreamProducer> localOverrides = new Hashtable<>();
    private final Hashtable<String, Object> resourceHash = new Hashtable<>();
    private final Hashtable<String, String> mimeHash = new Hashtable<>();
    private final Hashtable<String, byte[]> rawClasses = new Hashtable<>();

    private SimpleClassLoader(String cookie, File localResourceDirectory) {
        super(SimpleClassLoader.class.getClassLoader());
        this.cookie = cookie;
        this.localResourceDirectory = localResourceDirectory;
    }

    /** The loader of the cookie; an existing one must have the same folder. */
    public static synchronized SimpleClassLoader createLoader(String cookie, String folder) {
        File directory = folder == null ? null : new File(folder);
        SimpleClassLoader existing = loaders.get(cookie);
        if (existing != null) {
            if (!Objects.equals(existing.localResourceDirectory, directory)) {
                throw new Error("internal error!");
            }
            return existing;
        }
        SimpleClassLoader loader = new SimpleClassLoader(cookie, directory);
        loaders.put(cookie, loader);
        return loader;
    }

    /** Keeps a class file's bytes until the class is first asked for. */
    void putRawClass(String className, byte[] bytes) {
        rawClasses.put(className, bytes);
    }

    /** Defines a class from its bytes; null when the bytes are not a valid class. */
    public synchronized Class<?> defineClassFromBytes(String name, byte[] bytes) {
        Class<?> defined;
        try {
            defined = defineClass(null, bytes, 0, bytes.length);
        } catch (ClassFormatError e) {
            System.err.println("The definition for " + name + " in the JAR file");
            System.err.println("has a format error.");
            return null;
        }
        if (name != null && !defined.getName().equals(name)) {
            System.err.println("Warning: the JAR entry expected to contain class " + name);
            System.err.println("    contained class " + defined.getName() + " instead.");
            System.err.print("    This may cause future class-loading problems.\n");
        }
        return defined;
    }

    @Override
    protected synchronized Class<?> loadClass(String name, boolean resolve)
        throws ClassNotFoundException {
        Class<?> found = findLoadedClass(name);
        if (found == null) {
            byte[] bytes = rawClasses.remove(name);
            if (bytes != null) {
                found = defineClassFromBytes(name, bytes);
            }
        }
        if (found == null) {
            found = findSystemClass(name);
        }
        if (resolve) {
            resolveClass(found);
        }
        return found;
    }

    public Class<?> loadClassFromFile(String path) throws IOException {
        return defineClassFromBytes(null, Files.readAllBytes(new File(path).toPath()));
    }

    /** A bean made with this loader, its serialized form read from the producer. */
    public Object instantiate(String name, InputStreamProducer producer)
        throws IOException, ClassNotFoundException {
        String serName = name.replace('.', '/') + ".ser";
        if (producer != null) {
            setLocalResourceSource(serName, producer);
        }
        try {
            return Beans.instantiate(this, name);
        } finally {
            if (producer != null) {
                localOverrides.remove(serName);
            }
        }
    }

    public void setLocalResourceSource(String name, InputStreamProducer producer) {
        localOverrides.put(name, producer);
    }

    public void putClassResource(String name, String type) {
        resourceHash.put(name, CLASS_MARKER);
        mimeHash.put(name, type);
    }

    public void putLocalResource(String name, byte[] bytes, String type) {
        resourceHash.put(name, bytes);
        mimeHash.put(name, type);
    }

    public String getContentType(String name) {
        return mimeHash.get(name);
    }

    @Override
    public URL getResource(String name) {
        URL system = getSystemResource(name);
        if (system != null) {
            return system;
        }
        if (!hasLocalResource(name)) {
            return null;
        }
        try {
            return new URL(URL_PROTOCOL, "", -1, "/SIMPLE" + cookie + "/+/" + name,
                           new LocalResourceHandler(cookie, name));
        } catch (MalformedURLException e) {
            if (DEBUG) {
                JarLoader.slog("cannot make a resource URL for " + name + ": " + e);
            }
            return null;
        }
    }

    @Override
    public InputStream getResourceAsStream(String name) {
        InputStream system = getSystemResourceAsStream(name);
        if (system != null) {
            return system;
        }
        return getLocalResourceAsStream(name);
    }

    private boolean hasLocalResource(String name) {
        return localOverrides.containsKey(name) || resourceHash.containsKey(name)
            || (localResourceDirectory != null && new File(localResourceDirectory, name).isFile());
    }

    private InputStream getLocalResourceAsStream(String name) {
        InputStreamProducer producer = localOverrides.get(name);
        if (producer != null) {
            try {
                return producer.getInputStream();
            } catch (IOException e) {
                return null;
            }
        }
        Object stored = resourceHash.get(name);
        if (stored instanceof byte[]) {
            return new ByteArrayInputStream((byte[]) stored);
        }
        if (stored != null) {
            throw new SecurityException("No access through getResource() to .class in 1.1");
        }
        if (localResourceDirectory != null) {
            File file = new File(localResourceDirectory, name);
            try {
                return new FileInputStream(file);
            } catch (IOException e) {
                return null;
            }
        }
        return null;
    }

    /** The stored bytes of a resource of the cookie's loader, or null. */
    public static Object getLocalResource(String cookie, String name) {
        SimpleClassLoader loader = loaders.get(cookie);
        return loader == null ? null : loader.resourceHash.get(name);
    }

    public static InputStream getLocalResourceAsStream(String cookie, String name) {
        SimpleClassLoader loader = loaders.get(cookie);
        return loader == null ? null : loader.getLocalResourceAsStream(name);
    }

    /** Opens the local resources behind the loader's own URLs. */
    private static final class LocalResourceHandler extends URLStreamHandler {
        private final String cookie;
        private final String name;

        LocalResourceHandler(String cookie, String name) {
            this.cookie = cookie;
            this.name = name;
        }

        @Override
        protected URLConnection openConnection(URL url) {
            return new URLConnection(url) {
                @Override
                public void connect() {
                    connected = true;
                }

                @Override
                public InputStream getInputStream() throws IOException {
                    InputStream in = SimpleClassLoader.getLocalResourceAsStream(cookie, name);
                    if (in == null) {
                        throw new IOException("no resource " + name);
                    }
                    return in;
                }

                @Override
                public String getContentType() {
                    SimpleClassLoader loader = loaders.get(cookie);
                    String type = loader == null ? null : loader.getContentType(name);
                    return type != null ? type : super.getContentType();
                }
            };
        }
    }
}
