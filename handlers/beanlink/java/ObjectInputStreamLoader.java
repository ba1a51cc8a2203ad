import java.io.IOException;
import java.io.InputStream;
import java.io.ObjectInputStream;
import java.io.ObjectStreamClass;
import java.io.StreamCorruptedException;
import java.lang.reflect.Array;

/** Reads serialized objects whose classes come from a given class loader. */
public class ObjectInputStreamLoader extends ObjectInputStream {
    private final ClassLoader loader;

    public ObjectInputStreamLoader(InputStream in, ClassLoader loader)
        throws IOException, StreamCorruptedException {
        super(checked(in, loader));
        this.loader = loader;
    }

    private static InputStream checked(InputStream in, ClassLoader loader) {
        if (in == null || loader == null) {
            throw new IllegalArgumentException("Illegal null argument to ObjectInputStreamLoader");
        }
        return in;
    }

    @Override
    protected Class<?> resolveClass(ObjectStreamClass description)
        throws IOException, ClassNotFoundException {
        String name = description.getName();
        if (!name.startsWith("[")) {
            return loader.loadClass(name);
        }
        int dimensions = 0;
        while (dimensions < name.length() && name.charAt(dimensions) == '[') {
            dimensions++;
        }
        Class<?> element;
        char kind = dimensions < name.length() ? name.charAt(dimensions) : '?';
        switch (kind) {
            case 'L':
                if (!name.endsWith(";")) {
                    throw new ClassNotFoundException(name);
                }
                element = loader.loadClass(name.substring(dimensions + 1, name.length() - 1));
                break;
            case 'B': element = byte.class; break;
            case 'C': element = char.class; break;
            case 'D': element = double.class; break;
            case 'F': element = float.class; break;
            case 'I': element = int.class; break;
            case 'J': element = long.class; break;
            case 'S': element = short.class; break;
            case 'Z': element = boolean.class; break;
            default: throw new ClassNotFoundException(name);
        }
        return Array.newInstance(element, new int[dimensions]).getClass();
    }
}
