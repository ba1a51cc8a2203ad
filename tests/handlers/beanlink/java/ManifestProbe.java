import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.util.Map;
import java.util.TreeMap;
import java.util.jar.Attributes;

/**
 * Reads manifest bytes with the support archive's Manifest and with java.util.jar.Manifest and
 * describes both the same way, so that a test can compare them.
 */
public class ManifestProbe {
    /** The sections with "Name" as "name|key=value;key=value" lines, sorted. */
    public static String describeOwn(byte[] bytes) throws IOException {
        Manifest manifest = new Manifest(bytes);
        TreeMap<String, String> sections = new TreeMap<>();
        for (int i = 0; i < manifest.size(); i++) {
            MessageHeader section = manifest.entryAt(i);
            String name = section.findValue("Name");
            if (name == null) {
                continue;
            }
            TreeMap<String, String> values = new TreeMap<>();
            for (int k = 0; k < section.size(); k++) {
                String key = section.getKey(k);
                if (key != null && !key.equalsIgnoreCase("Name")) {
                    values.put(key.toLowerCase(), section.getValue(k));
                }
            }
            sections.put(name, values.toString());
        }
        return sections.toString();
    }

    public static String describeJdk(byte[] bytes) throws IOException {
        java.util.jar.Manifest manifest =
            new java.util.jar.Manifest(new ByteArrayInputStream(bytes));
        TreeMap<String, String> sections = new TreeMap<>();
        for (Map.Entry<String, Attributes> entry : manifest.getEntries().entrySet()) {
            TreeMap<String, String> values = new TreeMap<>();
            for (Map.Entry<Object, Object> value : entry.getValue().entrySet()) {
                values.put(value.getKey().toString().toLowerCase(), value.getValue().toString());
            }
            sections.put(entry.getKey(), values.toString());
        }
        return sections.toString();
    }
}
