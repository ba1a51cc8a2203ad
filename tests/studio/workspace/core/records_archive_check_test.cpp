// The archive forms of the table, column and query-builder records, read back by an independent
// python3 reader written from the record layouts (class-library archive encoding: texts as a
// length byte, 0xFF + WORD or 0xFF + 0xFFFF + DWORD, then the bytes; integers little-endian;
// objects as a new-class tag with schema and class name, then back references).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::test::HavePython;
using corvane::test::kPython;
using corvane::test::MakeTempDir;
using corvane::test::WriteFile;

// Every check raises with its own message; the last line printed is "ok" when all held.
constexpr const char* kReader = R"PY(
import struct, sys

def fourcc(text):
    return int.from_bytes(text.encode('ascii'), 'big')

class Reader:
    def __init__(self, path):
        self.b = open(path, 'rb').read()
        self.p = 0
    def take(self, fmt):
        value = struct.unpack_from('<' + fmt, self.b, self.p)[0]
        self.p += struct.calcsize('<' + fmt)
        return value
    def text(self):
        n = self.take('B')
        if n == 0xFF:
            n = self.take('H')
            if n == 0xFFFF:
                n = self.take('I')
        t = self.b[self.p:self.p + n]
        assert len(t) == n, 'text runs past the end'
        self.p += n
        return t.decode('latin-1')
    def new_class(self, name):
        assert self.take('H') == 0xFFFF, 'new-class tag'
        assert self.take('H') == 0, 'schema'
        n = self.take('H')
        got = self.b[self.p:self.p + n].decode('ascii')
        self.p += n
        assert got == name, got
    def end(self):
        assert self.p == len(self.b), 'trailing bytes: %d of %d' % (self.p, len(self.b))

def column(r, name, type_code, table, owner, length, nullable, key, note):
    assert r.text() == name, 'column name'
    assert r.take('I') == fourcc(type_code), 'type code'
    assert r.text() == table, 'table name'
    assert r.text() == owner, 'owner'
    assert r.take('i') == length, 'length'
    assert r.take('H') == nullable, 'nullable'
    assert r.take('H') == key, 'key'
    assert r.text() == note, 'note'

table_path, join_path, criterion_path = sys.argv[1:4]

r = Reader(table_path)
assert (r.text(), r.text(), r.text()) == ('ORDERS', 'SALES', 'TABLE'), 'table texts'
assert r.take('H') == 3, 'column count'
r.new_class('CColumnInfo')
column(r, 'ID', 'long', 'ORDERS', 'SALES', 4, 0, 1, '')
assert r.take('H') == 0x8001, 'class back reference'
column(r, 'MEMO', 'text', 'ORDERS', 'SALES', 300, 1, 0, 'n' * 300)
assert r.take('H') == 0x8001, 'class back reference'
column(r, 'X' * 255, 'shor', 'ORDERS', '', 2, 1, 0, 'x')
r.end()

r = Reader(join_path)
assert [r.text() for _ in range(4)] == ['SALES.ORDERS', 'ID', 'LINES', 'ORDER_ID'], 'join texts'
assert r.take('I') == fourcc('iseq'), 'join operator'
assert r.take('i') == 2, 'join type'
r.end()

r = Reader(criterion_path)
r.new_class('CColumnBaseInfo')
assert r.text() == 'Note', 'column name'
assert r.take('I') == fourcc('!CST'), 'kind'
assert r.text() == 'LINES', 'table name'
assert r.text() == 'SALES', 'owner'
r.end()
print('ok')
)PY";

// Builds a heap column whose table name is fixed at ORDERS. The caller hands it to
// CTableInfo::AddColumn, and the table owns it from then on. The note comes as a std::string so
// that a 300-character text can be built in the call.
CColumnInfo* Column(const char* name, uint32_t type, const char* owner, LONG length, BOOL nullable,
                    BOOL key, const std::string& note) {
    auto* c = new CColumnInfo;
    c->m_strColumnName = name;
    c->m_dwType = type;
    c->m_strTableName = "ORDERS";
    c->m_strOwner = owner;
    c->m_nLength = length;
    c->m_bNullable = nullable;
    c->m_bKey = key;
    c->m_strNote = note.c_str();
    // Kept in memory only: none of these may reach the archive.
    c->m_strValue = "v";
    // An operator that got stored would put extra bytes behind the note, where the Python reader
    // expects the class back reference or the end of the file.
    c->m_strOperator = "gthn";
    c->m_strAggregate = "SUM";
    return c;
}

// Runs the given writer against an in-memory archive and returns the raw bytes, zeros included.
// Taking a callable lets the caller choose between a direct Serialize call, which writes the
// fields alone, and operator<<, which puts a class tag in front.
template <typename Write>
std::string Archived(Write write) {
    CMemFile mem;
    {
        // CArchive buffers what is written and its destructor passes the rest on to the file. The
        // inner block ends its life before mem.Data() is read; otherwise the returned text could
        // lack its tail.
        CArchive ar(&mem, CArchive::store);
        write(ar);
    }
    const std::vector<BYTE>& bytes = mem.Data();
    return std::string(bytes.begin(), bytes.end());
}

// Collects what the command prints on standard output. A pipe that can't be opened gives an empty
// text, and the exit status is dropped, so the caller judges the run by its output alone.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    size_t n = 0;
    // fread may deliver fewer bytes than asked for, so just the n bytes received are appended;
    // zero ends the loop.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

}  // namespace

TEST(TableColumnRecordsArchive, AnIndependentReaderAgreesWithOurBytes) {
    if (!HavePython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the archive check needs it";

    CTableInfo table;
    table.m_strName = "ORDERS";
    table.m_strOwner = "SALES";
    table.m_strType = "TABLE";
    // Set to a non-null value so that storing the handle would upset the reader, which expects the
    // column count right behind the three texts.
    table.m_hTreeItem = reinterpret_cast<HTREEITEM>(5);
    table.AddColumn(Column("ID", kColumnLong, "SALES", 4, FALSE, TRUE, ""));
    // A note and a name at the lengths where the text length takes its longer forms.
    table.AddColumn(Column("MEMO", kColumnText, "SALES", 300, TRUE, FALSE, std::string(300, 'n')));
    // 255 is the first length that one byte can't hold, because 0xFF announces the longer form: it
    // is stored as FF FF 00, and the 300 of the note above as FF 2C 01. The empty owner must stay
    // empty although the table's owner is SALES.
    table.AddColumn(Column(std::string(255, 'X').c_str(), kColumnShort, "", 2, TRUE, FALSE, "x"));

    // No operator is set on the join, yet the reader expects iseq in its archive, so the default
    // is pinned here too.
    CJoinInfo join;
    join.SetFirstTable("SALES.ORDERS");
    join.SetFirstColumn("ID");
    join.SetSecondTable("LINES");
    join.SetSecondColumn("ORDER_ID");
    join.SetJoinType(2);

    CGroupCriteriaInfo criterion;
    // The quotes must go and the qualified name must be split: the reader expects Note, then LINES
    // as the table and SALES as the owner. The value and the group function have no place in that
    // layout.
    criterion.SetColumnName("'Note'");
    criterion.SetKind(kColumnKindCustom);
    criterion.SetQualifiedTable("\"SALES.LINES\"");
    criterion.SetValue("12");
    criterion.SetGroupFunction("SUM");

    const std::string dir = MakeTempDir("records");
    ASSERT_TRUE(WriteFile(dir + "/reader.py", kReader));
    ASSERT_TRUE(
        WriteFile(dir + "/table.bin", Archived([&](CArchive& ar) { table.Serialize(ar); })));
    ASSERT_TRUE(WriteFile(dir + "/join.bin", Archived([&](CArchive& ar) { join.Serialize(ar); })));
    ASSERT_TRUE(WriteFile(dir + "/criterion.bin", Archived([&](CArchive& ar) {
                              // Writing through the object pointer adds the new-class tag that a
                              // direct Serialize call leaves out. The reader expects the class
                              // name CColumnBaseInfo in that tag, not CGroupCriteriaInfo.
                              ar << static_cast<const CObject*>(&criterion);
                          })));

    // With 2>&1 a failed Python assertion lands in the captured text, so the comparison below
    // shows its message.
    const std::string output =
        RunCommand(std::string(kPython) + " '" + dir + "/reader.py' '" + dir + "/table.bin' '" +
                   dir + "/join.bin' '" + dir + "/criterion.bin' 2>&1");
    EXPECT_EQ(output, "ok\n");
}

TEST(TableColumnRecordsArchive, ColumnCountForms) {
    CTableInfo one;
    one.m_strName = "T";
    one.AddColumn(Column("A", kColumnLong, "", 4, TRUE, FALSE, ""));
    const std::string stored = Archived([&](CArchive& ar) { one.Serialize(ar); });
    // A one-letter name, an empty owner and an empty type. The explicit length 4 is needed because
    // the literal holds zero bytes, at which a plain conversion to std::string would stop.
    const std::string head("\x01T\x00\x00", 4);
    ASSERT_EQ(stored.substr(0, 6), head + std::string("\x01\x00", 2));
    // Four bytes of head and two of count come before the column objects, so the tail from offset
    // 6 can be joined to a different count.
    const std::string objects = stored.substr(6);

    auto load = [](const std::string& bytes, CTableInfo& table) {
        CMemFile mem(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
        CArchive ar(&mem, CArchive::load);
        table.Serialize(ar);
    };

    // The long form of the count reads the same list.
    CTableInfo wide;
    // FF FF in place of the WORD count says that a DWORD follows, here 1.
    load(head + std::string("\xFF\xFF\x01\x00\x00\x00", 6) + objects, wide);
    ASSERT_EQ(wide.GetColumnCount(), 1);
    EXPECT_EQ(static_cast<CColumnInfo*>(wide.m_lstColumns.GetHead())->GetColumnName(), "A");

    // A count beyond the objects present ends at the end of the archive; what was read stays
    // owned by the table.
    CTableInfo claimed;
    int cause = -1;
    try {
        // The DWORD claims 0x7FFFFFFF, that is 2147483647 columns, while the bytes behind it hold
        // one. The load must keep that one and throw on the second.
        load(head + std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6) + objects, claimed);
    } catch (CArchiveException* e) {
        // The cause is copied before Delete gives the exception up. If nothing is thrown, cause
        // keeps its -1 and the check below fails.
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_EQ(claimed.GetColumnCount(), 1);
}
