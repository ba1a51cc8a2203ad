package cvcompiler.compiler;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import javax.xml.parsers.SAXParser;
import javax.xml.parsers.SAXParserFactory;

import org.xml.sax.Attributes;
import org.xml.sax.InputSource;
import org.xml.sax.Locator;
import org.xml.sax.SAXParseException;
import org.xml.sax.helpers.DefaultHandler;

/**
 * The studio's stand-in for the compiler for Java. The real compiler is a separate product that
 * the studio does not ship; this class keeps its calling convention (constructor, step methods,
 * product name) and does a real but modest job: it finds the application files of a source
 * folder, checks them with the JDK's XML parser, and writes a listing per file and a log into
 * the destination folder.
 *
 * Every step answers lines ending with a line feed. A warning or an error is followed by four
 * rows that locate it: "FILE: ", "ACTION: <element>: <action id>", "OUTPUT: <page kind>" and
 * "LINE1: <line>". An instance is used by one thread at a time.
 */
public class Dispatcher2 {
    /** The name the studio checks before a run; the studio holds the same text. */
    public static final String PRODUCT_NAME = "Corvane Compiler for Java";
    public static final String PRODUCT_VERSION = "1.0";

    static final String LISTING_SUFFIX = ".lst";
    static final String INTERMEDIATE_SUFFIX = ".txl";
    static final String LOG_NAME = "cvcompiler.log";

    private final File source;
    private final String destination;
    private final String customTags;
    private final String classPath;
    private final boolean compileAll;
    private final boolean retainIntermediateFiles;

    private List<File> found;
    // Files that parsed without an error, with what the parse saw in them.
    private final Map<File, Document> parsed = new HashMap<>();
    private final List<File> parsedOrder = new ArrayList<>();
    private final List<File> translated = new ArrayList<>();
    private final StringBuilder log = new StringBuilder();

    public Dispatcher2(String src, String dest, String customTags, String classPath,
                       boolean compileAll, boolean retainIntermediateFiles) {
        // The studio keeps folders with '\\' separators; no stored name holds one otherwise.
        this.source = new File(nativePath(src));
        this.destination = nativePath(dest);
        this.customTags = nativePath(customTags);
        this.classPath = classPath == null ? "" : classPath;
        this.compileAll = compileAll;
        this.retainIntermediateFiles = retainIntermediateFiles;
    }

    public boolean IsValid() {
        return source.isDirectory();
    }

    public String GetProductName() {
        return PRODUCT_NAME;
    }

    public String GetProductVersion() {
        return PRODUCT_VERSION;
    }

    public String Search() {
        StringBuilder out = new StringBuilder();
        info(out, "Searching " + source.getPath());
        found = new ArrayList<>();
        try (Stream<Path> walk = Files.walk(source.toPath())) {
            found = walk.filter(Files::isRegularFile)
                        .filter(p -> isApplicationFile(p.getFileName().toString()))
                        .sorted()
                        .map(Path::toFile)
                        .collect(Collectors.toList());
        } catch (IOException | RuntimeException e) {
            message(out, "ERROR", "Cannot search the source directory: " + e.getMessage(),
                    source.getPath(), "", "", 0);
        }
        for (File file : found) {
            info(out, "Found " + file.getPath());
        }
        info(out, found.size() + " application file(s) found");
        return finish(out);
    }

    public String Parse() {
        StringBuilder out = new StringBuilder();
        if (found == null) {
            Search();
        }
        parsed.clear();
        parsedOrder.clear();
        for (File file : found) {
            info(out, "Parsing " + file.getPath());
            Document document = parseFile(file, out);
            if (document != null) {
                parsed.put(file, document);
                parsedOrder.add(file);
            }
        }
        return finish(out);
    }

    public String Translate() {
        StringBuilder out = new StringBuilder();
        translated.clear();
        File destFolder = destinationFolder(out);
        if (destFolder == null) {
            return finish(out);
        }
        if (found == null) {
            Parse();
        }
        for (File file : parsedOrder) {
            File listing = outputFile(destFolder, file, LISTING_SUFFIX);
            if (!compileAll && listing.isFile() && listing.lastModified() >= file.lastModified()) {
                info(out, relative(file) + " is up to date");
                continue;
            }
            File intermediate = outputFile(destFolder, file, INTERMEDIATE_SUFFIX);
            try {
                write(intermediate, translation(file, parsed.get(file)));
                translated.add(file);
                info(out, "Translated " + relative(file));
            } catch (IOException e) {
                message(out, "ERROR", "Cannot write " + intermediate.getPath() + ": " + e.getMessage(),
                        file.getPath(), "", "", 0);
            }
        }
        return finish(out);
    }

    public String Compile() {
        StringBuilder out = new StringBuilder();
        File destFolder = destinationFolder(out);
        if (destFolder == null) {
            return finish(out);
        }
        info(out, "Class path: " + classPath);
        info(out, "Custom tags: " + customTags);
        for (File file : translated) {
            File intermediate = outputFile(destFolder, file, INTERMEDIATE_SUFFIX);
            File listing = outputFile(destFolder, file, LISTING_SUFFIX);
            try {
                String text = new String(Files.readAllBytes(intermediate.toPath()),
                                         StandardCharsets.UTF_8);
                write(listing, "Listing of " + file.getPath() + "\nClass path: " + classPath
                                   + "\n" + text);
                if (!retainIntermediateFiles) {
                    Files.deleteIfExists(intermediate.toPath());
                }
                info(out, "Compiled " + relative(file));
            } catch (IOException e) {
                message(out, "ERROR", "Cannot compile " + relative(file) + ": " + e.getMessage(),
                        file.getPath(), "", "", 0);
            }
        }
        info(out, translated.size() + " file(s) compiled");
        return finish(out);
    }

    public String Log() {
        StringBuilder out = new StringBuilder();
        File destFolder = destinationFolder(out);
        if (destFolder == null) {
            return finish(out);
        }
        File logFile = new File(destFolder, LOG_NAME);
        try {
            write(logFile, log.toString());
            info(out, "Log written to " + logFile.getPath());
        } catch (IOException e) {
            message(out, "ERROR", "Cannot write the log: " + e.getMessage(), logFile.getPath(),
                    "", "", 0);
        }
        return finish(out);
    }

    public String Clean() {
        StringBuilder out = new StringBuilder();
        File destFolder = destinationFolder(out);
        if (destFolder == null) {
            return finish(out);
        }
        int removed = 0;
        try (Stream<Path> walk = Files.walk(destFolder.toPath())) {
            for (Path path : walk.filter(Files::isRegularFile).collect(Collectors.toList())) {
                String name = path.getFileName().toString();
                if (name.endsWith(LISTING_SUFFIX) || name.endsWith(INTERMEDIATE_SUFFIX)
                    || name.equals(LOG_NAME)) {
                    Files.deleteIfExists(path);
                    ++removed;
                }
            }
        } catch (IOException | RuntimeException e) {
            message(out, "ERROR", "Cannot clean the destination: " + e.getMessage(),
                    destFolder.getPath(), "", "", 0);
        }
        info(out, removed + " file(s) removed");
        return finish(out);
    }

    // ---- Parsing ----

    /** What a check needs of one application file. */
    static final class Document {
        final Map<String, String> actionKinds = new HashMap<>();
        final List<String> translation = new ArrayList<>();
    }

    private static final class Branch {
        String id;
        int line;
        String actionName = "";
        String documentName = "";
    }

    private Document parseFile(File file, StringBuilder out) {
        Document document = new Document();
        Checker checker = new Checker(file, document);
        try {
            SAXParserFactory factory = SAXParserFactory.newInstance();
            // Application files name a DTD that is not shipped with them; nothing outside the
            // file itself may be read.
            factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd",
                               false);
            factory.setFeature("http://xml.org/sax/features/external-general-entities", false);
            factory.setFeature("http://xml.org/sax/features/external-parameter-entities", false);
            SAXParser parser = factory.newSAXParser();
            parser.parse(new InputSource(file.toURI().toString()), checker);
        } catch (SAXParseException e) {
            message(out, "ERROR", "Malformed XML: " + e.getMessage(), file.getPath(), "", "",
                    Math.max(e.getLineNumber(), 0));
            return null;
        } catch (Exception e) {
            message(out, "ERROR", "Cannot read the file: " + e.getMessage(), file.getPath(), "",
                    "", 0);
            return null;
        }
        boolean failed = false;
        for (Branch branch : checker.branches) {
            String target = branchTarget(file, document, branch);
            if (target != null) {
                message(out, "ERROR", "Branch target " + target + " does not resolve",
                        file.getPath(), "BranchAction: " + branch.id, "", branch.line);
                failed = true;
            }
        }
        out.append(checker.warnings);
        return failed ? null : document;
    }

    /** Null when the branch resolves, otherwise the target as the message shows it. */
    private static String branchTarget(File file, Document document, Branch branch) {
        String action = branch.actionName.trim();
        String doc = branch.documentName.trim();
        if (doc.isEmpty()) {
            if (action.isEmpty()) {
                return "(none)";
            }
            return document.actionKinds.containsKey(action) ? null : "\"" + action + "\"";
        }
        File target = new File(doc);
        if (!target.isAbsolute()) {
            target = new File(file.getParentFile(), doc);
        }
        if (target.isFile()) {
            return null;
        }
        return "\"" + doc + (action.isEmpty() ? "" : "#" + action) + "\"";
    }

    private final class Checker extends DefaultHandler {
        final File file;
        final Document document;
        final List<Branch> branches = new ArrayList<>();
        final StringBuilder warnings = new StringBuilder();
        Locator locator;
        Branch branch;
        String branchField;
        String outputId;
        String outputType;
        int outputLine;
        StringBuilder text;

        Checker(File file, Document document) {
            this.file = file;
            this.document = document;
        }

        @Override
        public void setDocumentLocator(Locator locator) {
            this.locator = locator;
        }

        private int line() {
            return locator == null ? 0 : locator.getLineNumber();
        }

        @Override
        public void startElement(String uri, String localName, String qName, Attributes attrs) {
            String id = attrs.getValue("ID");
            if (id != null && attrs.getValue("Sig") != null) {
                document.actionKinds.put(id, qName);
                document.translation.add("action " + qName + " " + id + " line " + line());
                String dsid = attrs.getValue("DSID");
                String deployment = attrs.getValue("DeploymentDSID");
                if (dsid != null && dsid.trim().isEmpty()
                    && (deployment == null || deployment.trim().isEmpty())) {
                    message(warnings, "WARNING", "Database action without a data source",
                            file.getPath(), qName + ": " + id, "", line());
                }
                if (qName.equals("BranchAction")) {
                    branch = new Branch();
                    branch.id = id;
                    branch.line = line();
                }
            } else if (branch != null
                       && (qName.equals("ActionName") || qName.equals("DocumentName"))) {
                branchField = qName;
                text = new StringBuilder();
            } else if (qName.equals("Output") && id != null) {
                outputId = id;
                outputType = attrs.getValue("Type");
                outputLine = line();
                text = new StringBuilder();
            }
        }

        @Override
        public void characters(char[] ch, int start, int length) {
            if (text != null) {
                text.append(ch, start, length);
            }
        }

        @Override
        public void endElement(String uri, String localName, String qName) {
            if (branchField != null && qName.equals(branchField)) {
                if (branchField.equals("ActionName")) {
                    branch.actionName = text.toString();
                } else {
                    branch.documentName = text.toString();
                }
                branchField = null;
                text = null;
            } else if (branch != null && qName.equals("BranchAction")) {
                branches.add(branch);
                branch = null;
            } else if (outputId != null && qName.equals("Output")) {
                checkOutput(outputId, outputType, text.toString());
                document.translation.add("output " + outputId + " line " + outputLine);
                outputId = null;
                text = null;
            }
        }

        private void checkOutput(String id, String type, String body) {
            if (type == null || !type.equalsIgnoreCase("HTML")) {
                return;
            }
            int open = firstOpenMetaTag(body);
            if (open < 0) {
                return;
            }
            int dot = id.lastIndexOf('.');
            String actionId = dot < 0 ? id : id.substring(0, dot);
            String page = dot < 0 ? "" : id.substring(dot + 1);
            String kind = document.actionKinds.getOrDefault(actionId, "Output");
            int lineInOutput = 1;
            for (int i = 0; i < open; ++i) {
                if (body.charAt(i) == '\n') {
                    ++lineInOutput;
                }
            }
            message(warnings, "WARNING", "Meta tag left open in an HTML output", file.getPath(),
                    kind + ": " + actionId, pageKind(page), lineInOutput);
        }
    }

    /** Index of the first "<@" whose brackets do not close, or -1. */
    static int firstOpenMetaTag(String body) {
        int from = 0;
        while (true) {
            int start = body.indexOf("<@", from);
            if (start < 0) {
                return -1;
            }
            int depth = 0;
            int i = start;
            for (; i < body.length(); ++i) {
                char c = body.charAt(i);
                if (c == '<') {
                    ++depth;
                } else if (c == '>' && --depth == 0) {
                    break;
                }
            }
            if (i >= body.length()) {
                return start;
            }
            from = start + 2;
        }
    }

    private static String pageKind(String page) {
        switch (page) {
            case "Results":
                return "Results HTML";
            case "NoResults":
                return "No Results HTML";
            case "Error":
                return "Error HTML";
            default:
                return page + " HTML";
        }
    }

    // ---- Output ----

    private static String nativePath(String stored) {
        return stored == null ? "" : stored.replace('\\', File.separatorChar);
    }

    private static boolean isApplicationFile(String name) {
        String lower = name.toLowerCase(Locale.ROOT);
        return lower.endsWith(".zaf") || lower.endsWith(".zcf");
    }

    private static void info(StringBuilder out, String text) {
        out.append("INFO: ").append(text).append('\n');
    }

    private static void message(StringBuilder out, String kind, String text, String file,
                                String action, String output, int line) {
        out.append(kind).append(": ").append(text).append('\n');
        out.append("FILE: ").append(file).append('\n');
        out.append("ACTION: ").append(action).append('\n');
        out.append("OUTPUT: ").append(output).append('\n');
        out.append("LINE1: ").append(line).append('\n');
    }

    private String finish(StringBuilder out) {
        String text = out.toString();
        log.append(text);
        return text;
    }

    private File destinationFolder(StringBuilder out) {
        if (destination.isEmpty()) {
            message(out, "ERROR", "No destination directory", "", "", "", 0);
            return null;
        }
        File folder = new File(destination);
        if (!folder.isDirectory() && !folder.mkdirs()) {
            message(out, "ERROR", "Cannot create the destination directory", destination, "", "",
                    0);
            return null;
        }
        return folder;
    }

    private String relative(File file) {
        return source.toPath().relativize(file.toPath()).toString();
    }

    private File outputFile(File destFolder, File file, String suffix) {
        return new File(destFolder, relative(file) + suffix);
    }

    private static String translation(File file, Document document) {
        StringBuilder text = new StringBuilder();
        text.append("source ").append(file.getPath()).append('\n');
        for (String line : document.translation) {
            text.append(line).append('\n');
        }
        return text.toString();
    }

    private static void write(File file, String text) throws IOException {
        File parent = file.getParentFile();
        if (parent != null) {
            Files.createDirectories(parent.toPath());
        }
        Files.write(file.toPath(), text.getBytes(StandardCharsets.UTF_8));
    }
}
