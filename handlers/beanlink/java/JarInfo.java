import java.beans.BeanInfo;
import java.beans.Beans;
import java.beans.Introspector;
import java.io.IOException;
import java.io.InputStream;
import java.io.InvalidClassException;
import java.io.ObjectInputStream;
import java.io.ObjectStreamException;
import java.io.StreamCorruptedException;
import java.lang.reflect.Constructor;
import java.util.Hashtable;

/** The beans of one archive: names, manifest sections and introspected bean information. */
public class JarInfo {
    private static final Hashtable<String, String> beanToJar = new Hashtable<>();

    private final String jarName;
    private final SimpleClassLoader classLoader;
    private final String[] beanNames;
    private final boolean[] fromPrototype;
    private final MessageHeader[] manifestData;
    private final BeanInfo[] beanInfos;

    public JarInfo(String jarName, SimpleClassLoader classLoader, String[] beanNames,
                   boolean[] fromPrototype, MessageHeader[] manifestData) {
        if (beanNames.length != fromPrototype.length) {
            throw new Error("beanNames and fromPrototype need to have the same length");
        }
        this.jarName = jarName;
        this.classLoader = classLoader;
        this.beanNames = beanNames;
        this.fromPrototype = fromPrototype;
        this.manifestData = manifestData;
        this.beanInfos = new BeanInfo[beanNames.length];
        JarLoader.slog(" init beanNames.length " + beanNames.length);
        for (int i = 0; i < beanNames.length; i++) {
            beanToJar.put(beanNames[i], jarName);
            if (fromPrototype[i]) {
                continue;  // introspected from an instance on first use
            }
            Class<?> c;
            try {
                c = classLoader.loadClass(beanNames[i]);
            } catch (Exception | LinkageError e) {
                JarLoader.slog("Could not find " + beanNames[i] + " in " + jarName);
                continue;
            }
            try {
                beanInfos[i] = Introspector.getBeanInfo(c);
            } catch (Exception | LinkageError e) {
                System.err.println("JarInfo: couldn't find BeanInfo for " + c + "; caught " + e);
            }
        }
    }

    public int getCount() {
        JarLoader.slog("beanNames.length " + beanNames.length);
        return beanNames.length;
    }

    public String getName(int i) {
        return beanNames[i];
    }

    public String getJarName() {
        return jarName;
    }

    /** The archive a bean of that name was last seen in, or null. */
    public static String getJarName(String bean) {
        return beanToJar.get(bean);
    }

    public boolean isFromPrototype(String name) {
        int i = indexOf(name);
        return i >= 0 && fromPrototype[i];
    }

    public MessageHeader getManifestData(String name) {
        int i = indexOf(name);
        return i >= 0 ? manifestData[i] : null;
    }

    private int indexOf(String name) {
        for (int i = 0; i < beanNames.length; i++) {
            if (beanNames[i].equals(name)) {
                return i;
            }
        }
        return -1;
    }

    /** The bean information of bean i, introspected from an instance when not yet known. */
    public BeanInfo getBeanInfo(int i) {
        if (i < 0 || i >= beanNames.length) {
            return null;
        }
        if (beanInfos[i] != null) {
            return beanInfos[i];
        }
        Object instance = getInstance(beanNames[i]);
        if (instance == null) {
            return null;
        }
        Class<?> c = instance.getClass();
        try {
            beanInfos[i] = Introspector.getBeanInfo(c);
        } catch (Exception | LinkageError e) {
            System.err.println("JarInfo: couldn't find BeanInfo for " + c + "; caught " + e);
            return null;
        }
        return beanInfos[i];
    }

    /** A new instance of the bean: its serialized prototype or its no-argument constructor. */
    public Object getInstance(String name) {
        try {
            return Beans.instantiate(classLoader, name);
        } catch (Throwable th) {
            diagnoseInstantiationException(classLoader, name, th);
            System.err.println("");
            if (name.indexOf('\\') != -1) {
                System.err.println("    Note that file names in manifests must use forward "
                                   + "slashes \"/\" \n    rather than back-slashes \"\\\"");
            }
            return null;
        }
    }

    private static void diagnoseInstantiationException(SimpleClassLoader loader, String name,
                                                       Throwable error) {
        try {
            if (loader == null) {
                System.err.println("Warning: could not instantiate bean \"" + name
                                   + "\" from the system class loader");
                return;
            }
            System.err.println("Warning: could not instantiate bean \"" + name
                               + "\" from the JAR file");
            String serName = name.replace('.', '/') + ".ser";
            InputStream ser = loader.getResourceAsStream(serName);
            if (ser != null) {
                System.err.println("  A serialized template was found as \"" + serName + "\"");
                try (ObjectInputStream in = new ObjectInputStreamLoader(ser, loader)) {
                    in.readObject();
                    System.err.println("  An object could be read from it, but instantiating"
                                       + " the bean raised:");
                    System.err.println("    " + error);
                } catch (ObjectStreamException e) {
                    System.err.println("  Reading it failed with an object-stream error: " + e);
                    System.err.println("    The template may be damaged, or was written with"
                                       + " another version of its classes.");
                } catch (IOException e) {
                    System.err.println("  Reading it failed with an I/O error: " + e);
                } catch (ClassNotFoundException e) {
                    System.err.println("  A class that the template needs was not found: "
                                       + e.getMessage());
                } catch (Exception e) {
                    System.err.println("  Reading it raised: " + e);
                }
                return;
            }
            String classFile = name.replace('.', '/') + ".class";
            InputStream classBytes = null;
            try {
                classBytes = loader.getResourceAsStream(classFile);
            } catch (SecurityException e) {
                classBytes = null;  // class entries of an archive are not served as resources
            }
            if (classBytes != null) {
                System.err.println("  The class file \"" + classFile + "\" could be opened");
                classBytes.close();
            }
            Class<?> c;
            try {
                c = loader.loadClass(name);
            } catch (Throwable e) {
                int dot = name.lastIndexOf('.');
                String pkg = dot < 0 ? "the default package" : "package " + name.substring(0, dot);
                System.err.println("  The class could not be loaded: " + e);
                System.err.println("  Common reasons are:");
                System.err.println("    the class is not defined in the correct package ("
                                   + pkg + ");");
                System.err.println("    the class has not been given the correct name;");
                System.err.println("    the file holds the wrong class, or none.");
                return;
            }
            Constructor<?> constructor;
            try {
                constructor = c.getConstructor();
            } catch (NoSuchMethodException e) {
                constructor = null;
            }
            if (constructor == null) {
                System.err.println("    But the class did not have a zero-arg constructor.");
                System.err.println("    All beans must provide public zero-arg constructors.");
                return;
            }
            try {
                constructor.newInstance();
            } catch (Throwable e) {
                System.err.println("  Constructing it raised:");
                e.printStackTrace();
            }
        } catch (Throwable e) {
            System.err.println("    Unexpected exception in disgnoseInstantiationException");
        }
    }
}
