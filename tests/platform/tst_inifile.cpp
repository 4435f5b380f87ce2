/*
 * Tests IniFile, a reader and writer of INI files that rewrites only the lines it changes, against
 * real files in a temporary directory of each test's own. A test writes raw bytes with put, builds
 * an IniFile on that path, then checks what it reads, or compares the file's exact bytes through
 * contents after writing. Section and key names match without regard to case. Writes keep
 * comments, stray lines, line endings and the file's GBK or UTF-8 encoding, and a write first
 * takes in what another object saved to the same file. canHold is checked against a real write and
 * a fresh read for every pair of value and file kind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "gbk.h"
#include "inifile.h"
#include "readall.h"

namespace {

// Each test gets a new empty QTemporaryDir, removed with the fixture, so no test sees another's
// file.
class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("test.ini")); }
    // Replaces the file with exactly these bytes; a failed open ends only this helper, not the
    // calling test.
    void put(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Raw bytes, so comparisons see line endings and encoding as they are on disk.
    QByteArray contents() const { return readAll(path()); }

    QTemporaryDir m_dir;
};

// Comments, blank lines, lines before the first section and lines that are no key at all must
// survive every write byte for byte.
const QByteArray sample =
    "; written by hand\n"
    "stray=before any section\n"
    "\n"
    "[Database]\n"
    "  Path = /srv/data/mfcqv.db  \n"
    "; the old server\n"
    "Timeout=30\n"
    "this line means nothing\n"
    "\n"
    "[Options]\n"
    "ShowTips=true\n";

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndTrimsValues) {
    put(sample);
    const IniFile ini(path());
    // The line is "  Path = /srv/data/mfcqv.db  "; the lookup in upper case still finds it, and
    // the value comes back without the blanks around it.
    EXPECT_EQ(ini.readString(QStringLiteral("database"), QStringLiteral("PATH")), QStringLiteral("/srv/data/mfcqv.db"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("DATABASE"), QStringLiteral("timeout"), 5), 30);
    EXPECT_TRUE(ini.readBool(QStringLiteral("options"), QStringLiteral("showtips"), false));
    EXPECT_EQ(ini.readString(QStringLiteral("Database"), QStringLiteral("Missing"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(ini.readString(QStringLiteral("Nowhere"), QStringLiteral("Path"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    // A key before the first section belongs to no section, and a commented-out key is no key.
    EXPECT_FALSE(ini.valueExists(QString(), QStringLiteral("stray")));
    // A line starting with ";" is a comment even inside a section, so its whole text is no key
    // name.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Database"), QStringLiteral("; the old server")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("OPTIONS")));
    // Sections come back in file order with the spelling of the file, not of the query, and the
    // stray key before the first header adds no unnamed section.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Database"), QStringLiteral("Options")}));
    // Only lines with "=" are keys: the comment and "this line means nothing" are left out.
    EXPECT_EQ(ini.keys(QStringLiteral("database")), (QStringList{QStringLiteral("Path"), QStringLiteral("Timeout")}));
}

// readInteger falls back when the text is not wholly an integer ("abc", empty) or the key is
// absent; readBool knows only 1, 0, true and false in any case, so "yes" gives the default.
TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefault) {
    put("[s]\nnum=42\nneg=-7\nword=abc\nempty=\nb1=1\nb0=0\nbt=TRUE\nbf=False\nbx=yes\n");
    const IniFile ini(path());
    const QString s = QStringLiteral("s");
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("num"), 9), 42);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("neg"), 9), -7);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("word"), 9), 9);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("empty"), 9), 9);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("absent"), 9), 9);
    // Both defaults are tried so that only the cases taking the default (bx and absent) follow
    // dflt; every other result must come from the value.
    for (const bool dflt : {false, true}) {
        EXPECT_TRUE(ini.readBool(s, QStringLiteral("b1"), dflt));
        EXPECT_FALSE(ini.readBool(s, QStringLiteral("b0"), dflt));
        EXPECT_TRUE(ini.readBool(s, QStringLiteral("bt"), dflt));
        EXPECT_FALSE(ini.readBool(s, QStringLiteral("bf"), dflt));
        EXPECT_EQ(ini.readBool(s, QStringLiteral("bx"), dflt), dflt);
        EXPECT_EQ(ini.readBool(s, QStringLiteral("absent"), dflt), dflt);
    }
}

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLine) {
    put(sample);
    IniFile ini(path());
    // The rewritten line keeps its leading blanks and " = " spacing but loses the old trailing
    // blanks, as the expected bytes show.
    ASSERT_TRUE(ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("path"), QStringLiteral("/new.db")));
    // A new key in an existing section goes after its last line that isn't blank, here after "this
    // line means nothing", so the blank line before [Options] stays in place.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("Database"), QStringLiteral("Retries"), 3));
    // writeBool stores false as "0".
    ASSERT_TRUE(ini.writeBool(QStringLiteral("options"), QStringLiteral("ShowTips"), false));
    // A section not yet in the file is appended at the end with its key, with no blank line put
    // before it.
    ASSERT_TRUE(ini.writeString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("v")));
    EXPECT_EQ(contents(),
              "; written by hand\n"
              "stray=before any section\n"
              "\n"
              "[Database]\n"
              "  Path = /new.db\n"
              "; the old server\n"
              "Timeout=30\n"
              "this line means nothing\n"
              "Retries=3\n"
              "\n"
              "[Options]\n"
              "ShowTips=0\n"
              "[New]\n"
              "Key=v\n");
    // What was written reads back, also through a fresh object.
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("new"), QStringLiteral("KEY")), QStringLiteral("v"));
    // The writing object sees its own write without a reload.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Database"), QStringLiteral("Retries"), 0), 3);
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveOnlyTheirLines) {
    put(sample);
    IniFile ini(path());
    // Only the Timeout line goes; the comment just above it stays.
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("database"), QStringLiteral("TIMEOUT")));
    // Erasing the last section removes its header and every line to the end of the file; the blank
    // line before it stays, since it lies in Database.
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("OPTIONS")));
    // Deleting what is not there succeeds without touching anything.
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("Database"), QStringLiteral("Timeout")));
    // Deleting again finds nothing and still returns true, leaving the bytes unchanged.
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("Options")));
    EXPECT_EQ(contents(),
              "; written by hand\n"
              "stray=before any section\n"
              "\n"
              "[Database]\n"
              "  Path = /srv/data/mfcqv.db  \n"
              "; the old server\n"
              "this line means nothing\n"
              "\n");
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Options")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Database"), QStringLiteral("Timeout")));
}

TEST_F(IniFileTest, KeepsWindowsLineEndingsAndAMissingFinalLineBreak) {
    put("[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    IniFile ini(path());
    // New lines take the file's "\r\n", and z goes before the blank line that ends section A.
    ASSERT_TRUE(ini.writeString(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3")));
    EXPECT_EQ(contents(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2");
    // B's last line has no line break, so appending w first ends y=2 with "\r\n" and then ends w=4
    // with one too.
    ASSERT_TRUE(ini.writeString(QStringLiteral("b"), QStringLiteral("w"), QStringLiteral("4")));
    EXPECT_EQ(contents(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\nw=4\r\n");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
    IniFile ini(path());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    // Reading alone never creates the file.
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("值")));
    // A file IniFile creates itself is UTF-8 with "\n" line ends.
    EXPECT_EQ(contents(), QStringLiteral("[S]\nK=值\n").toUtf8());

    IniFile nowhere(m_dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    // The folder does not exist, and writeString reports that by returning false.
    EXPECT_FALSE(nowhere.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
}

TEST_F(IniFileTest, GbkFileIsReadAndWrittenBackAsGbk) {
    // Only the non-ASCII bytes tell this file is GBK; the rewrite must keep every line in GBK,
    // down to "中" as D6 D0.
    const QByteArray original = gbk::encode(QStringLiteral("; 企业设置\n[企业]\n名称=北京某公司\n税号=110\n"));
    put(original);
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("企业"), QStringLiteral("名称")), QStringLiteral("北京某公司"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("企业"), QStringLiteral("税号"), QStringLiteral("中")));
    EXPECT_EQ(contents(), gbk::encode(QStringLiteral("; 企业设置\n[企业]\n名称=北京某公司\n税号=中\n")));
    EXPECT_TRUE(contents().endsWith("=\xD6\xD0\n"));
}

// canHold says beforehand whether a value reads back as it was written: a GBK file loses what GBK
// lacks, a UTF-8 one (or one not yet made) only half a surrogate pair.
TEST_F(IniFileTest, CanHoldWhatReadsBackAsItWasWritten) {
    // Each value with whether it reads back unchanged from a GBK file and from a UTF-8 one.
    const struct {
        const char* what;
        QString text;
        bool inGbk;
        bool inUtf8;
    } values[] = {
        {"ASCII", QStringLiteral("/home/op/export"), true, true},
        {"Chinese", QStringLiteral("/home/op/导出 发票"), true, true},
        {"emoji", QStringLiteral("/home/op/导出 😀"), false, true},
        {"outside the BMP", QStringLiteral("/home/op/𠀀"), false, true},
        {"Korean", QStringLiteral("한국"), false, true},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"), false, false},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDE00), false, false},
    };
    // The GBK and UTF-8 files carry a Chinese comment, so their bytes are not plain ASCII; the BOM
    // file and the missing one follow the UTF-8 column.
    const struct {
        const char* what;
        std::optional<QByteArray> bytes;  // no value: no file
        bool gbk;
    } files[] = {
        {"GBK", gbk::encode(QStringLiteral("[out]\r\n; 中文注释\r\nzipfile=\r\n")), true},
        {"UTF-8", QStringLiteral("[out]\n; 中文注释\nzipfile=\n").toUtf8(), false},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + "[out]\nzipfile=\n", false},
        {"missing", std::nullopt, false},
    };
    // For each pair the file is made anew, canHold is asked before writing, and the read-back
    // through a fresh object must agree with it either way.
    for (const auto& f : files) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(f.what) + ", " + v.what);
            QFile::remove(path());
            if (f.bytes) put(*f.bytes);
            IniFile ini(path());
            const bool holds = ini.canHold(v.text);
            EXPECT_EQ(holds, f.gbk ? v.inGbk : v.inUtf8);
            ASSERT_TRUE(ini.writeString(QStringLiteral("out"), QStringLiteral("datfile"), v.text));
            EXPECT_EQ(IniFile(path()).readString(QStringLiteral("out"), QStringLiteral("datfile")) == v.text, holds);
        }
    }
}

// A value holding line breaks must not turn into lines of its own, such as a new section header,
// when the file is read again.
TEST_F(IniFileTest, ValuesCannotBreakTheLineStructure) {
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\n[Evil]\nx=1")));
    EXPECT_FALSE(IniFile(path()).sectionExists(QStringLiteral("Evil")));
}

// Both objects load the still missing file before either writes, so second keeps A only if
// writeString reads the file again before changing it; reload then lets first see B.
TEST_F(IniFileTest, AWriteKeepsWhatAnotherObjectWroteMeanwhile) {
    IniFile first(path());
    IniFile second(path());
    ASSERT_TRUE(first.writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1")));
    ASSERT_TRUE(second.writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")));
    first.reload();
    EXPECT_EQ(first.readString(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(first.readString(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("2"));
}

}  // namespace
