import com.acme.Saved;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.ObjectOutputStream;

/** Writes the serialized prototype of com.acme.Saved into the file named by the argument. */
public class SerializedBeanWriter {
    public static void main(String[] args) throws IOException {
        Saved saved = new Saved();
        saved.setLabel("prototype");
        try (ObjectOutputStream out = new ObjectOutputStream(new FileOutputStream(args[0]))) {
            out.writeObject(saved);
        }
    }
}
