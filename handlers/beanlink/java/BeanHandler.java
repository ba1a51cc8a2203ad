import java.beans.BeanInfo;
import java.beans.MethodDescriptor;
import java.beans.ParameterDescriptor;
import java.beans.PropertyDescriptor;
import java.io.IOException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;

/**
 * What the native side asks about the beans of one archive, answered in strings and integer
 * arrays. Holds at most one open archive.
 */
public class BeanHandler {
    public static final int TYP_NONE = 0;
    public static final int TYP_GET = 1;
    public static final int TYP_SET = 2;
    public static final int TYP_IS = 3;

    private JarInfo m_jarInfo;

    /** One accessor method as the property matching sees it. */
    private static final class Accessor {
        final String name;
        final boolean indexed;
        final String type;

        Accessor(String name, boolean indexed, String type) {
            this.name = name;
            this.indexed = indexed;
            this.type = type;
        }
    }

    public BeanHandler() {
        JarLoader.slog("Init a Bean Handler object");
    }

    public boolean Initialize(String path) {
        JarLoader.slog("The bean path is " + path);
        if (path == null || path.equals(".") || path.equals("..")) {
            return false;
        }
        try {
            JarInfo info = new JarLoader(path).loadJar();
            if (info == null) {
                return false;
            }
            m_jarInfo = info;
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public void setJarPath(String path) {
        Initialize(path);
    }

    public String getJarPath() {
        return m_jarInfo == null ? "" : m_jarInfo.getJarName();
    }

    public int getBeanCount() {
        if (m_jarInfo == null) {
            JarLoader.slog("m_jarInfo == null");
            return 0;
        }
        return m_jarInfo.getCount();
    }

    public String getBeanName(int i) {
        if (m_jarInfo == null || i < 0 || i >= m_jarInfo.getCount()) {
            return "";
        }
        return m_jarInfo.getName(i);
    }

    public int getBeanIndex(String name) {
        if (m_jarInfo == null) {
            return -1;
        }
        if (name == null || name.isEmpty()) {
            return 0;
        }
        for (int i = 0; i < m_jarInfo.getCount(); i++) {
            if (m_jarInfo.getName(i).equalsIgnoreCase(name)) {
                return i;
            }
        }
        return -1;
    }

    private BeanInfo beanInfo(int bean) {
        return m_jarInfo == null ? null : m_jarInfo.getBeanInfo(bean);
    }

    public int getPropertyCount(int bean) {
        BeanInfo info = beanInfo(bean);
        PropertyDescriptor[] properties = info == null ? null : info.getPropertyDescriptors();
        return properties == null ? 0 : properties.length;
    }

    public int getPropertyInfo(int bean, int count, String[] types, String[] names,
                               int[] accessors) {
        BeanInfo info = beanInfo(bean);
        if (info == null) {
            return 0;
        }
        MethodDescriptor[] methods = info.getMethodDescriptors();
        PropertyDescriptor[] properties = info.getPropertyDescriptors();
        if (methods == null || methods.length == 0 || properties == null
            || properties.length == 0) {
            return 0;
        }
        List<Accessor> getters = new ArrayList<>();
        List<Accessor> setters = new ArrayList<>();
        List<Accessor> isMethods = new ArrayList<>();
        for (MethodDescriptor descriptor : methods) {
            int kind = getAccessorMethodInfo(descriptor);
            if (kind == 0) {
                continue;
            }
            Method method = descriptor.getMethod();
            String name = descriptor.getName();
            boolean indexed = kind == 2;
            if (name.startsWith("get")) {
                String type = fixupTypeDesc(method.getReturnType().toString());
                getters.add(new Accessor(name, indexed, type));
            } else if (name.startsWith("set")) {
                Class<?>[] parameters = method.getParameterTypes();
                String type = parameters.length == 0
                    ? "void" : fixupTypeDesc(parameters[parameters.length - 1].toString());
                setters.add(new Accessor(name, indexed, type));
            } else if (name.startsWith("is")) {
                String type = fixupTypeDesc(method.getReturnType().toString());
                isMethods.add(new Accessor(name, indexed, type));
            }
        }
        int limit = Math.min(Math.min(properties.length, count),
                             Math.min(length(types), Math.min(length(names), length(accessors))));
        int i = 0;
        for (; i < limit; i++) {
            PropertyDescriptor property = properties[i];
            String name = property.getName().trim();
            names[i] = name;
            accessors[i] = 0;
            String matching = translatePropertyCase(name);
            Class<?> propertyType = property.getPropertyType();
            Accessor getter = firstEndingWith(getters, matching);
            Accessor setter = firstEndingWith(setters, matching);
            Accessor isMethod = firstEndingWith(isMethods, matching);
            if (propertyType != null) {
                types[i] = fixupTypeDesc(propertyType.toString().trim());
            } else {
                String type = "boolean";
                if (getter != null) {
                    type = getter.type;
                }
                if (setter != null) {
                    type = setter.type;
                }
                types[i] = type;
            }
            if (getter != null) {
                accessors[i] += getter.indexed ? 8 : 1;
            }
            if (setter != null) {
                accessors[i] += setter.indexed ? 16 : 2;
            }
            if (isMethod != null) {
                accessors[i] += isMethod.indexed ? 32 : 4;
            }
        }
        return i;
    }

    private static int length(Object[] array) {
        return array == null ? 0 : array.length;
    }

    private static int length(int[] array) {
        return array == null ? 0 : array.length;
    }

    private static Accessor firstEndingWith(List<Accessor> accessors, String suffix) {
        for (Accessor accessor : accessors) {
            if (accessor.name.endsWith(suffix)) {
                return accessor;
            }
        }
        return null;
    }

    public int getMethodCount(int bean) {
        BeanInfo info = beanInfo(bean);
        MethodDescriptor[] methods = info == null ? null : info.getMethodDescriptors();
        if (methods == null) {
            return 0;
        }
        int count = 0;
        for (MethodDescriptor descriptor : methods) {
            if (!isAccessor(descriptor)) {
                count++;
            }
        }
        return count;
    }

    public int getMethodInfo(int bean, int count, String[] names, String[] types, int[] indexes) {
        BeanInfo info = beanInfo(bean);
        MethodDescriptor[] methods = info == null ? null : info.getMethodDescriptors();
        if (methods == null) {
            return 0;
        }
        int limit =
            Math.min(count, Math.min(length(names), Math.min(length(types), length(indexes))));
        int filled = 0;
        for (int i = 0; i < methods.length && filled < limit; i++) {
            if (isAccessor(methods[i])) {
                continue;
            }
            names[filled] = methods[i].getName().trim();
            types[filled] = fixupTypeDesc(methods[i].getMethod().getReturnType().toString());
            indexes[filled] = i;
            filled++;
        }
        return filled;
    }

    private MethodDescriptor methodDescriptor(int bean, int method) {
        BeanInfo info = beanInfo(bean);
        MethodDescriptor[] methods = info == null ? null : info.getMethodDescriptors();
        if (methods == null || method < 0 || method >= methods.length) {
            return null;
        }
        return methods[method];
    }

    public int getParameterCount(int bean, int method) {
        MethodDescriptor descriptor = methodDescriptor(bean, method);
        if (descriptor == null) {
            return 0;
        }
        ParameterDescriptor[] parameters = descriptor.getParameterDescriptors();
        if (parameters != null) {
            return parameters.length;
        }
        return descriptor.getMethod().getParameterTypes().length;
    }

    public int getParameterInfo(int bean, int method, int count, String[] names, String[] types) {
        MethodDescriptor descriptor = methodDescriptor(bean, method);
        if (descriptor == null) {
            return 0;
        }
        ParameterDescriptor[] parameters = descriptor.getParameterDescriptors();
        Class<?>[] parameterTypes = descriptor.getMethod().getParameterTypes();
        int total = parameters != null ? parameters.length : parameterTypes.length;
        int limit = Math.min(Math.min(total, count), Math.min(length(names), length(types)));
        for (int i = 0; i < limit; i++) {
            names[i] = "";
            types[i] = fixupTypeDesc(parameters != null ? parameters[i].getName()
                                                        : parameterTypes[i].toString());
        }
        return total;
    }

    /**
     * Loads the class from the first archive of the ";"-separated list that holds it. The class
     * comes back in element 0 of `found`.
     */
    public boolean loadClass(String className, String archives, Class<?>[] found) {
        if (found != null && found.length > 0) {
            found[0] = null;
        }
        for (int n = 0;; n++) {
            String path = getNextPath(archives, n);
            if (path == null || path.isEmpty()) {
                return false;
            }
            try {
                Class<?> c = new JarLoader(path).loadClass(className);
                if (c != null) {
                    if (found != null && found.length > 0) {
                        found[0] = c;
                    }
                    return true;
                }
            } catch (ClassNotFoundException | IOException e) {
                // not in this archive: the next one
            }
        }
    }

    /** Entry n (from 0) of a ";"-separated list, empty entries skipped; null past the last. */
    static String getNextPath(String list, int n) {
        if (list == null) {
            return null;
        }
        int seen = 0;
        for (String entry : list.split(";")) {
            if (entry.isEmpty()) {
                continue;
            }
            if (seen++ == n) {
                return entry;
            }
        }
        return null;
    }

    public String className(Object object) {
        return object == null ? "" : object.getClass().getName();
    }

    static String fixupTypeDesc(String text) {
        if (text == null || text.isEmpty()) {
            return "void";
        }
        return text.startsWith("class ") ? text.substring(6) : text;
    }

    static String translatePropertyCase(String name) {
        if (name == null || name.isEmpty()) {
            return "";
        }
        if (name.length() >= 2 && Character.isUpperCase(name.charAt(1))) {
            return name;
        }
        return Character.toUpperCase(name.charAt(0)) + name.substring(1);
    }

    private static boolean isAccessor(MethodDescriptor descriptor) {
        int kind = getAccessorMethodInfo(descriptor);
        return kind == 1 || kind == 2;
    }

    /** 0 not an accessor, 1 a simple accessor, 2 an indexed one. */
    static int getAccessorMethodInfo(MethodDescriptor descriptor) {
        String name = descriptor.getName();
        int type;
        if (name.startsWith("set")) {
            type = TYP_SET;
        } else if (name.startsWith("get")) {
            type = TYP_GET;
        } else if (name.startsWith("is")) {
            type = TYP_IS;
        } else {
            return 0;
        }
        ParameterDescriptor[] parameters = descriptor.getParameterDescriptors();
        String[] texts;
        if (parameters != null && parameters.length > 0) {
            texts = new String[parameters.length];
            for (int i = 0; i < parameters.length; i++) {
                texts[i] = parameters[i].getName();
            }
        } else {
            Class<?>[] parameterTypes = descriptor.getMethod().getParameterTypes();
            texts = new String[parameterTypes.length];
            for (int i = 0; i < parameterTypes.length; i++) {
                texts[i] = parameterTypes[i].toString();
            }
        }
        switch (texts.length) {
            case 0:
                return type == TYP_SET ? 0 : 1;
            case 1:
                if (type == TYP_SET) {
                    return 1;
                }
                return "int".equals(texts[0]) ? 2 : 0;
            case 2:
                return type == TYP_SET && "int".equals(texts[0]) ? 2 : 0;
            default:
                return 0;
        }
    }
}
