/*
 * Checks how SnippetCache writes its flat list of objects to an XML file and rebuilds that list
 * from it, working on real files in temporary folders. Each object carries a parent pointer; Save
 * turns these into nested elements, and Load turns the nesting back into a flat list with parents
 * ahead of their children. Saved bytes also go through xmllint and a python3 script, so the format
 * is not judged by the cache alone, and both tools must be installed. Failures are pinned as well:
 * Load throws on a bad file, while Save returns false. The last test needs no file and covers what
 * a CSnippetNew copies from its source.
 */
#include "studio/texteditor/core/snippet_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::Quoted;
using corvane::test::ReadFile;
using corvane::test::RunCommand;
using corvane::test::WriteFile;

// Runs a python3 program with the arguments; its standard output, or a test failure.
std::string RunPython(const std::string& program, const std::vector<std::string>& args) {
    const std::string script = MakeTempDir("py") + "/run.py";
    EXPECT_TRUE(WriteFile(script, program));
    // The program goes into a script file, so its quotes and line breaks never meet the shell; the
    // path and the arguments are quoted for the same reason.
    std::string command = std::string(corvane::test::kPython) + " " + Quoted(script);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    std::string output;
    // Standard error is merged in, so a Python traceback appears in the failure message. The check
    // does not stop the test, and the output is returned even after a failure.
    EXPECT_EQ(RunCommand(command + " 2>&1", &output), 0) << output;
    return output;
}

// Parses the file without printing it. Without a validation option xmllint checks that the XML is
// well formed, not that it follows a document type.
void ExpectValidXml(const std::string& path) {
    std::string output;
    EXPECT_EQ(RunCommand("xmllint --noout " + Quoted(path) + " 2>&1", &output), 0) << output;
}

// The thrown value of a failing load: the ErrorCode, or 1000 + a 16-bit status, or 0.
int LoadFailure(SnippetCache& cache) {
    try {
        cache.Load();
    } catch (ErrorCode code) {
        // Handlers for arithmetic and enumeration types match the thrown type exactly, with no
        // integer conversion. A value thrown as another type would leave this function instead of
        // being turned into a number.
        return code;
    } catch (uint16_t status) {
        // The offset keeps a status of 0 apart from the 0 for no exception: status 0 gives 1000
        // and 0xFFFF gives 66535.
        return 1000 + status;
    }
    return 0;
}

// Returns a raw pointer that the tests hand straight to AddAttribute and never delete. The three
// flags keep their constructed values unless the caller changes them before handing it over.
SnippetAttr* Attribute(const char* name, const char* values, const char* defaultValue) {
    auto* attribute = new SnippetAttr();
    attribute->name = name;
    attribute->values = values;
    attribute->defaultValue = defaultValue;
    return attribute;
}

TEST(SnippetCacheFileTest, AFolderAndItsSnippetComeBackInOrderWithEveryField) {
    const std::string path = MakeTempDir() + "/lib.xml";
    {
        // The writing cache lives in its own block and is gone before the file is read, so the
        // later checks can draw on nothing but the saved bytes.
        SnippetCache cache;
        cache.SetPath(path.c_str());
        auto* folder = new SnippetFolder();
        folder->SetName("A");
        folder->type = 3;
        cache.AddObject(folder);
        auto* snippet = new SnippetRecord();
        snippet->SetName("s");
        snippet->type = 4;
        snippet->id = 7;
        snippet->text = "x";
        // AddObject receives just the object, so this pointer is what places the snippet inside
        // folder A in the file.
        snippet->parent = folder;
        cache.AddObject(snippet);
        auto* nested = new SnippetFolder();
        nested->SetName("Inner & <Outer>");
        nested->type = -1;
        nested->parent = folder;
        cache.AddObject(nested);
        auto* special = new SnippetRecord();
        special->SetName("tagged");
        special->type = 0;
        // A hard text on purpose: markup characters, a byte above ASCII, a CRLF line end, and the
        // sequence that closes a CDATA section and may not stand bare in XML text.
        special->text = "<b>\xB4</b>\r\nnext ]]> line";
        special->parent = nested;
        special->tag.name = "COLUMN";
        special->tag.description = "Outputs a column";
        // Two or more values are held as one string with a leading blank and a bar after each
        // value. A single value, as in ONE below, has the blank but no bar, and its default
        // repeats the blank.
        SnippetAttr* quoted = Attribute("NAME", " a|b|", "b");
        quoted->quote = false;
        quoted->placeholder = true;
        quoted->optional = true;
        special->tag.AddAttribute(quoted);
        special->tag.AddAttribute(Attribute("ONE", " v", " v"));
        special->tag.AddAttribute(Attribute("NONE", "", ""));
        cache.AddObject(special);
        ASSERT_TRUE(cache.Save());
    }
    ExpectValidXml(path);
    // The check below searches backwards from position 0, which can match nowhere but at the very
    // start, so it tests a prefix.
    const std::string bytes = ReadFile(path);
    // The declaration and document type as the DOM writes them.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                          "<!DOCTYPE Cache >\r\n<Cache Version=\"0x00000001\">",
                          0),
              0u)
        << bytes;

    // Another reader sees the element order and the values.
    const std::string seen = RunPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def walk(e, depth):
    text = (e.text or '').strip() if len(e) == 0 else ''
    attrs = ''.join(' %s=%s' % kv for kv in sorted(e.attrib.items()))
    print('  ' * depth + e.tag + attrs + ('=' + text if text else ''))
    for c in e:
        walk(c, depth + 1)
sys.stdout.reconfigure(encoding='latin-1')
walk(root, 0)
)",
                                       {path});
    // The script prints the attributes sorted, then the text, so "Quote=false=NAME" means the flag
    // Quote=false on an element whose text is NAME. Flags appear for the first attribute alone,
    // whose three were changed. The lone value of ONE carries no Default mark. Text is stripped
    // before printing, so a leading blank would not show here, and the line break appears as a
    // bare LF because XML parsers normalize CRLF.
    EXPECT_EQ(seen,
              "Cache Version=0x00000001\n"
              "  SnippetFolder\n"
              "    SnippetFolderName=A\n"
              "    SnippetFolderType=3\n"
              "    Snippet\n"
              "      SnippetName=s\n"
              "      SnippetType=4\n"
              "      SnippetID=7\n"
              "      SnippetText=x\n"
              "    SnippetFolder\n"
              "      SnippetFolderName=Inner & <Outer>\n"
              "      SnippetFolderType=-1\n"
              "      Snippet\n"
              "        SnippetName=tagged\n"
              "        SnippetType=0\n"
              "        SnippetID=0\n"
              "        SnippetText=<b>\xB4</b>\nnext ]]> line\n"
              "        SnippetTag\n"
              "          TagName=COLUMN\n"
              "          TagDescription=Outputs a column\n"
              "          TagAttributes\n"
              "            TagAttribute\n"
              "              TagAttributeName Optional=true Placeholder=true Quote=false=NAME\n"
              "              TagAttributeValue=a\n"
              "              TagAttributeValue Default=true=b\n"
              "            TagAttribute\n"
              "              TagAttributeName=ONE\n"
              "              TagAttributeValue=v\n"
              "            TagAttribute\n"
              "              TagAttributeName=NONE\n");

    SnippetCache loaded;
    loaded.SetPath(path.c_str());
    ASSERT_TRUE(loaded.Load());
    const std::vector<SnippetObject*>& objects = loaded.GetObjects();
    // Four objects in document order, which here equals the order they were added: A, s, the inner
    // folder, tagged. The indexes below rely on it, so a wrong size has to stop the test.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_TRUE(objects[0]->isFolder);
    EXPECT_STREQ(objects[0]->GetName(), "A");
    EXPECT_EQ(objects[0]->type, 3);
    EXPECT_EQ(objects[0]->parent, nullptr);
    const auto* s = dynamic_cast<const SnippetRecord*>(objects[1]);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isFolder);
    // Parents are compared with objects of the loaded list, which shows the links were rebuilt
    // from the nesting.
    EXPECT_EQ(s->parent, objects[0]);
    EXPECT_EQ(s->type, 4);
    EXPECT_EQ(s->id, 7);
    EXPECT_STREQ(s->text.GetString(), "x");
    EXPECT_STREQ(objects[2]->GetName(), "Inner & <Outer>");
    EXPECT_EQ(objects[2]->type, -1);
    EXPECT_EQ(objects[2]->parent, objects[0]);
    const auto* t = dynamic_cast<const SnippetRecord*>(objects[3]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent, objects[2]);
    // The loaded text has its CRLF again, although an XML parser hands over a bare LF.
    EXPECT_STREQ(t->text.GetString(), "<b>\xB4</b>\r\nnext ]]> line");
    // The tag is written in the form the reader takes: a save keeps it.
    EXPECT_EQ(t->tag.name, "COLUMN");
    EXPECT_EQ(t->tag.description, "Outputs a column");
    ASSERT_EQ(t->tag.attributes.size(), 3u);
    const SnippetAttr& first = *t->tag.attributes[0];
    EXPECT_EQ(first.name, "NAME");
    // Rebuilt from two value elements, a and b. The default comes from the element marked Default
    // and has no blank, because b is not the first value.
    EXPECT_EQ(first.values, " a|b|");
    EXPECT_EQ(first.defaultValue, "b");
    EXPECT_FALSE(first.quote);
    EXPECT_TRUE(first.placeholder);
    EXPECT_TRUE(first.optional);
    EXPECT_EQ(t->tag.attributes[1]->values, " v");
    EXPECT_EQ(t->tag.attributes[1]->defaultValue, " v");
    EXPECT_TRUE(t->tag.attributes[1]->quote);
    EXPECT_EQ(t->tag.attributes[2]->values, "");
    EXPECT_EQ(t->tag.attributes[2]->defaultValue, "");
}

// The input comes from ElementTree rather than Save, so it can hold what Save is not seen to
// write: comments between elements, odd flag spellings, a type that is no number and an attribute
// with no children.
TEST(SnippetCacheFileTest, AFileWrittenByAnotherToolReadsTagsValuesAndPlaceholders) {
    const std::string path = MakeTempDir() + "/other.xml";
    RunPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.Element('Cache', Version='1')
folder = ET.SubElement(root, 'SnippetFolder')
ET.SubElement(folder, 'SnippetFolderName').text = 'Tags'
ET.SubElement(folder, 'SnippetFolderType').text = '2'
folder.append(ET.Comment(' a note between elements '))
snippet = ET.SubElement(folder, 'Snippet')
ET.SubElement(snippet, 'SnippetName').text = 'Column \u00b4'
ET.SubElement(snippet, 'SnippetType').text = 'x'
ET.SubElement(snippet, 'SnippetText').text = 'a\u00b4b'
tag = ET.SubElement(snippet, 'SnippetTag')
ET.SubElement(tag, 'TagName').text = 'OUT'
ET.SubElement(tag, 'TagDescription').text = 'd'
attrs = ET.SubElement(tag, 'TagAttributes')
def attribute(name, values, default=None, **flags):
    a = ET.SubElement(attrs, 'TagAttribute')
    ET.SubElement(a, 'TagAttributeName', **flags).text = name
    for v in values:
        e = ET.SubElement(a, 'V')
        e.text = v
        if v == default:
            e.set('Default', 'true')
    return a
attribute('TWO', ['a', 'b'], default='b', Quote='FALSE', Placeholder='true')
attribute('ONE', ['a'])
a = attribute('THREE', ['x', 'y', 'z'], Optional='True')
a.insert(2, ET.Comment(' not a value '))
ET.SubElement(attrs, 'TagAttribute')
root.append(ET.Comment(' not a folder '))
ET.ElementTree(root).write(sys.argv[1], encoding='ISO-8859-1', xml_declaration=True)
)",
              {path});
    SnippetCache cache;
    cache.SetPath(path.c_str());
    ASSERT_TRUE(cache.Load());
    // The comment under the root is no folder, the one among the children no value.
    ASSERT_EQ(cache.GetObjects().size(), 2u);
    const auto* snippet = dynamic_cast<const SnippetRecord*>(cache.GetObjects()[1]);
    ASSERT_NE(snippet, nullptr);
    EXPECT_STREQ(snippet->GetName(), "Column \xB4");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_STREQ(snippet->text.GetString(),
                 "a\xB4"
                 "b");
    // The type text "x" is no number and the file has no SnippetID; both come back as 0 and the
    // load still succeeds.
    EXPECT_EQ(snippet->type, 0);
    EXPECT_EQ(snippet->id, 0);
    ASSERT_EQ(snippet->tag.attributes.size(), 4u);
    const SnippetAttr& two = *snippet->tag.attributes[0];
    // The value elements are named V in this file, so values are recognized by their place after
    // the name, not by their tag.
    EXPECT_EQ(two.values, " a|b|");
    EXPECT_EQ(two.defaultValue, "b");
    EXPECT_TRUE(two.quote) << "only the lower-case value clears it";
    EXPECT_TRUE(two.placeholder);
    EXPECT_EQ(snippet->tag.attributes[1]->values, " a");
    // A single value becomes the default without any mark, blank included. THREE below has three
    // values and no mark, so its default stays empty.
    EXPECT_EQ(snippet->tag.attributes[1]->defaultValue, " a");
    const SnippetAttr& three = *snippet->tag.attributes[2];
    EXPECT_EQ(three.values, " x|y|z|");
    EXPECT_EQ(three.defaultValue, "");
    // The file says "True"; the flag compares by exact case, so it stays off.
    EXPECT_FALSE(three.optional);
    // An attribute element without children still takes a place in the list, which makes the count
    // four.
    const SnippetAttr& empty = *snippet->tag.attributes[3];
    EXPECT_EQ(empty.values, "");
    EXPECT_TRUE(empty.quote);
}

TEST(SnippetCacheFileTest, ATopLevelSnippetComesBackAsAnUnnamedFolderAndLoadsAppend) {
    const std::string path = MakeTempDir() + "/top.xml";
    {
        SnippetCache cache;
        cache.SetPath(path.c_str());
        auto* snippet = new SnippetRecord();
        snippet->SetName("loose");
        snippet->type = 4;
        cache.AddObject(snippet);
        ASSERT_TRUE(cache.Save());
    }
    SnippetCache cache;
    cache.SetPath(path.c_str());
    ASSERT_TRUE(cache.Load());
    // Load adds to the list instead of replacing it: one object per call gives two, so a caller
    // that wants a fresh list needs a fresh cache.
    ASSERT_TRUE(cache.Load());
    ASSERT_EQ(cache.GetObjects().size(), 2u);
    for (const SnippetObject* object : cache.GetObjects()) {
        // The name "loose" and type 4 do not survive: an element directly under the root is read
        // as a folder, and the folder fields are not found in it.
        EXPECT_TRUE(object->isFolder);
        EXPECT_STREQ(object->GetName(), "");
        EXPECT_EQ(object->type, 0);
    }
}

TEST(SnippetCacheFileTest, BadFilesThrowTheirCodeAndAppendNothing) {
    const std::string folder = MakeTempDir();
    const std::string valid =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE Cache>\n"
        "<Cache Version=\"%V\"><SnippetFolder><SnippetFolderName>F</SnippetFolderName>"
        "</SnippetFolder></Cache>\n";
    // Swaps the two characters of the marker for a version, so these cases differ in nothing else.
    const auto withVersion = [&](const std::string& version) {
        std::string text = valid;
        text.replace(text.find("%V"), 2, version);
        return text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int failure;
    };
    // Three groups of failure: XML that parses but has a wrong, unreadable or absent version,
    // input that does not parse or has no root, and an empty file, which gives a status instead of
    // a code. The truncated case keeps 90 bytes: 61 for the two header lines, 19 for the Cache
    // tag, and 10 that end inside the SnippetFolder tag.
    const Case cases[] = {
        {"version 1 without 0x", withVersion("1"), 0},
        {"version 0x00000002", withVersion("0x00000002"), kSnippetBadFile},
        {"version not a number", withVersion("one"), kSnippetBadFile},
        {"no version", "<Cache><SnippetFolder/></Cache>", kSnippetBadFile},
        {"truncated", withVersion("1").substr(0, 90), kSnippetNotXml},
        {"not XML", "MySnippets=1\n", kSnippetNotXml},
        {"no root", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", kSnippetNotXml},
        {"empty file", "", 1000 + 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/case.xml";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // A new cache for each case, since loads append and objects from an earlier case would
        // spoil the count.
        SnippetCache cache;
        cache.SetPath(path.c_str());
        EXPECT_EQ(LoadFailure(cache), c.failure);
        EXPECT_EQ(cache.GetObjects().size(), c.failure == 0 ? 1u : 0u);
    }
    SnippetCache missing;
    missing.SetPath((folder + "/none.xml").c_str());
    // A missing file and a folder in place of a file give the same status as the empty file above.
    EXPECT_EQ(LoadFailure(missing), 1000 + 0xFFFF);
    SnippetCache directory;
    directory.SetPath(folder.c_str());
    EXPECT_EQ(LoadFailure(directory), 1000 + 0xFFFF);
}

TEST(SnippetCacheFileTest, AFailedSaveLeavesTheEarlierFileAsItWas) {
    const std::string folder = MakeTempDir();
    const std::string path = folder + "/kept.xml";
    ASSERT_TRUE(WriteFile(path, "earlier"));
    {
        // A snippet whose folder comes after it has no place in the file.
        SnippetCache cache;
        cache.SetPath(path.c_str());
        auto* folderRecord = new SnippetFolder();
        auto* snippet = new SnippetRecord();
        snippet->parent = folderRecord;
        // Added ahead of its own folder, the reverse of the order used in the other tests, so Save
        // has not met the parent yet and refuses.
        cache.AddObject(snippet);
        cache.AddObject(folderRecord);
        EXPECT_FALSE(cache.Save());
    }
    EXPECT_EQ(ReadFile(path), "earlier");
    SnippetCache nowhere;
    nowhere.SetPath((folder + "/no/such/folder.xml").c_str());
    nowhere.AddObject(new SnippetFolder());
    EXPECT_FALSE(nowhere.Save());
    // The exact listing shows that neither failed save left a temporary file behind and that the
    // missing folders were not created.
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"kept.xml"});
}

TEST(SnippetCacheRecordTest, CopiesTakeTheFieldsTheirSourceHasAndADeepTag) {
    // Declared before the records that point to it, so it outlives them; a record's parent is a
    // plain pointer to it.
    SnippetFolder folder;
    SnippetRecord source;
    source.SetName("s");
    source.text = "body";
    source.type = 3;
    source.id = 9;
    source.parent = &folder;
    source.tag.name = "T";
    source.tag.AddAttribute(Attribute("A", " a", " a"));

    CSnippetNew fromRecord(&source);
    EXPECT_STREQ(fromRecord.GetName(), "s");
    EXPECT_STREQ(fromRecord.text.GetString(), "body");
    EXPECT_EQ(fromRecord.id, 9);
    EXPECT_EQ(fromRecord.parent, &folder);
    ASSERT_EQ(fromRecord.tag.attributes.size(), 1u);
    // The attribute is a separate object, so the copy and its source can each release their own.
    // The parent, by contrast, is the same folder.
    EXPECT_NE(fromRecord.tag.attributes[0], source.tag.attributes[0]);
    EXPECT_TRUE(fromRecord.displayPath.empty());

    // The casts here and for the null source choose the constructor; a bare null pointer would not
    // say which one is meant.
    const CSnippetNew fromObject(static_cast<const SnippetObject*>(&folder));
    EXPECT_TRUE(fromObject.isFolder);
    EXPECT_EQ(fromObject.type, 5);
    // A null source is allowed and yields a usable record: not a folder, type 5, no editor view.
    const CSnippetNew fromNull(static_cast<const SnippetRecord*>(nullptr));
    EXPECT_FALSE(fromNull.isFolder);
    EXPECT_EQ(fromNull.type, 5);
    EXPECT_EQ(fromNull.editorView, nullptr);
    CSnippetNew copy(&fromRecord);
    copy.SetText("edited");
    EXPECT_STREQ(copy.GetText().GetString(), "edited");
    // The tag has passed through two copies by now, from source to fromRecord to copy, and
    // changing the text leaves it alone.
    EXPECT_EQ(copy.tag.name, "T");
}

}  // namespace
