import java.io.IOException;
import java.io.InputStream;

/** Hands out a fresh stream of one resource each time it is asked. */
public interface InputStreamProducer {
    InputStream getInputStream() throws IOException;
}
