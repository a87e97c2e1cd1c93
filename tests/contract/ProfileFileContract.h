/*
 * Puts small settings files into a temporary folder byte by byte, opens them through ProfileFile
 * and checks what is read, what save() leaves on disk and what a refused save reports. The tests
 * are templates over a platform type, which supplies the folder, the line end of a new file, a
 * file's name as messages write it and whether code page 1254 applies. Changes are handed to the
 * object first and put on disk by save(), so the checks of saving compare raw bytes or open a
 * second ProfileFile on the same path. Nothing runs until a platform's test source instantiates
 * the suite.
 */
#pragma once

// The behaviour every platform's ProfileFile has; see ContractPlatform.h.

#include "ContractPlatform.h"
#include "platform/Errors.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

namespace yoklama::contract {

// GoogleTest builds a new fixture for each test, so the tests can reuse the name a.ini without
// seeing one another's files. Test bodies reach the members through this-> because the base class
// depends on the type parameter.
template <ContractPlatform P> class ProfileFileContract : public ::testing::Test {
protected:
    typename P::TempFolder dir;
    // The name is char8_t so that the path takes it as UTF-8 on any system; plain char would be
    // taken in the system's narrow encoding, which breaks the Turkish names on Windows.
    std::filesystem::path at(const char8_t* name) const { return dir.path() / name; }
};

TYPED_TEST_SUITE_P(ProfileFileContract);

using platform::ProfileFile;
using yoklama::IoError;

TYPED_TEST_P(ProfileFileContract, NamesCompareWithoutCaseAndFirstDuplicateWins) {
    // Besides case and the duplicate, this input covers blanks around the equals sign and at the
    // line's end, which are not part of the value ("PATH = first " gives "first"), and a
    // hexadecimal number (0x2 gives 2).
    writeBytes(this->at(u8"a.ini"), "[Output]\nPATH = first \npath=second\n[READERS]\nCount=0x2\n");
    ProfileFile ini(this->at(u8"a.ini"));
    EXPECT_EQ(ini.readString("OUTPUT", "path", "d"), "first");
    EXPECT_EQ(ini.readInteger("readers", "COUNT", 1), 2);
    EXPECT_EQ(ini.readString("OUTPUT", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("NOSECTION", "path", "d"), "d");
    EXPECT_EQ(ini.readInteger("READERS", "count", 0), 2);
}

TYPED_TEST_P(ProfileFileContract, LongValuesComeBackWith2047Characters) {
    // Value u is 2046 + 4 = 2050 bytes long. A cut at 2047 keeps the 2046 y's and only the first
    // byte of the two-byte ç, which would be invalid UTF-8 on its own.
    writeBytes(this->at(u8"a.ini"),
               "[S]\nk=" + std::string(5000, 'x') + "\nu=" + std::string(2046, 'y') + "\xC3\xA7\xC3\xA7\n");
    ProfileFile ini(this->at(u8"a.ini"));
    EXPECT_EQ(ini.readString("S", "k", ""), std::string(2047, 'x'));
    EXPECT_TRUE(ini.isCut("S", "k"));
    // A two-byte character cut in half at the limit is dropped whole.
    EXPECT_EQ(ini.readString("S", "u", ""), std::string(2046, 'y'));
}

// The limit counts the file's bytes: a dotless i is one byte in code page 1254
// and two in UTF-8.
TYPED_TEST_P(ProfileFileContract, TheLengthLimitCountsTheBytesOfTheFile) {
    // GTEST_SKIP returns from the test, so nothing below runs where such bytes would be read in
    // another way.
    if (!TypeParam::readsCodePage1254())
        GTEST_SKIP() << "files here are not read in code page 1254";
    writeBytes(this->at(u8"a.ini"), "[S]\nk=" + std::string(3000, '\xFD') + "\n");
    ProfileFile ini(this->at(u8"a.ini"));
    // 3000 bytes of 0xFD are cut to 2047 bytes, thus 2047 letters, which take 4094 bytes once
    // converted to UTF-8. A limit applied after the conversion would give only 1023 letters.
    std::string expected;
    for (int n = 0; n < 2047; ++n)
        expected += "\xC4\xB1";
    EXPECT_EQ(ini.readString("S", "k", ""), expected);
    EXPECT_TRUE(ini.isCut("S", "k"));
}

TYPED_TEST_P(ProfileFileContract, GarbageAndBinaryBytesReadWithoutHarm) {
    // The explicit length is needed because the text has a NUL at offset 2: without it the string
    // would end there after two bytes. The length also stops inside the last line, so that line
    // has no line end.
    std::string junk("\xFF\xFE\x00garbage ]]] [[[\n=\n[S]\nk=\xE7\xFD\xF0\n[\nno equals\n", 40);
    junk += std::string(1000, '\0');
    writeBytes(this->at(u8"a.ini"), junk);
    ProfileFile ini(this->at(u8"a.ini"));
    EXPECT_EQ(ini.readInteger("S", "missing", 9), 9);
}

// Nothing after a NUL byte reaches the reader, and where it stands is told,
// unless only NUL bytes pad the end of the file.
TYPED_TEST_P(ProfileFileContract, ANulByteEndsWhatIsReadAndIsToldUnlessItOnlyPads) {
    // The first case has its NUL at offset 8, after "[S]\n" and "k=v\n" of four bytes each, and
    // real text behind it, so section T must be unknown. In the second only padding follows the
    // text: the offset is -1 and T is found.
    struct Case {
        std::string bytes;
        long long nulOffset;
    };
    for (const Case& c : {Case{std::string("[S]\nk=v\n\0[T]\nm=w\n", 17), 8},
                          Case{"[S]\nk=v\n[T]\nm=w\n" + std::string(100, '\0'), -1}}) {
        writeBytes(this->at(u8"a.ini"), c.bytes);
        ProfileFile ini(this->at(u8"a.ini"));
        EXPECT_EQ(ini.nulOffset(), c.nulOffset);
        EXPECT_EQ(ini.readString("S", "k", ""), "v");
        EXPECT_EQ(ini.hasSection("T"), c.nulOffset < 0);
    }
}

TYPED_TEST_P(ProfileFileContract, SaveKeepsKeysItDoesNotWriteAndReplacesTheFileWhole) {
    const auto path = this->at(u8"a.ini");
    // Neither desen nor READER_9 is written below, so both must come through the save from the
    // file itself. The section written as "output" must join the existing OUTPUT, and READERS has
    // to be created.
    writeBytes(path, "[OUTPUT]\ndesen=2\n[READER_9]\nmodel=Quorvex\n");
    {
        ProfileFile ini(path);
        ini.writeInteger("READERS", "count", 1);
        ini.writeString("output", "PATH", "/data/");
        ini.save();
    }
    // A new object reads from disk, so these checks can't be satisfied by values the first one
    // still holds in memory.
    ProfileFile again(path);
    EXPECT_EQ(again.readInteger("OUTPUT", "desen", 1), 2);
    EXPECT_EQ(again.readString("READER_9", "model", ""), "Quorvex");
    EXPECT_EQ(again.readString("OUTPUT", "path", ""), "/data/");
    EXPECT_EQ(again.readInteger("READERS", "count", 0), 1);
    EXPECT_EQ(namesIn(this->dir.path()), std::vector<std::string>{"a.ini"})
        << "no temporary file left behind";
}

// Code page 1254 bytes of "C:\\Kayıtlar\\" and "Şube Kapısı", CR LF line ends as
// Windows writes them.
inline const std::string TurkishWindowsFile = "[OUTPUT]\r\npath=C:\\Kay\xFDtlar\\\r\n"
                                              "[READER_1]\r\nmodel=\xDEube Kap\xFDs\xFD\r\n";

// Writing back what was read changes nothing, to the byte; writing a new value
// keeps the file's encoding, signature and line ends.
TYPED_TEST_P(ProfileFileContract, KeepsTheEncodingOfTheFile) {
    struct Case {
        const char* name;
        std::string file;
        ProfileFile::Encoding encoding;
        const char* path;      // OUTPUT/path as read, UTF-8
        std::string afterSave; // the file after path := "/yeni/"
    };
    // The files are compared whole, so line ends, the signature and the empty lines expected
    // before READER_1 all count. The ascii case shows that a file with no byte above 0x7F is
    // reported as UTF-8.
    const Case cases[] = {
        {"codePage1254", TurkishWindowsFile, ProfileFile::Encoding::Windows1254, "C:\\Kay\xC4\xB1tlar\\",
         "[OUTPUT]\r\npath=/yeni/\r\n\r\n\r\n[READER_1]\r\nmodel=\xDEube Kap\xFDs\xFD\r\n"},
        {"utf8", "[OUTPUT]\npath=C:\\Kay\xC4\xB1tlar\\\n[READER_1]\nmodel=\xC5\x9Eube\n",
         ProfileFile::Encoding::Utf8, "C:\\Kay\xC4\xB1tlar\\",
         "[OUTPUT]\npath=/yeni/\n\n\n[READER_1]\nmodel=\xC5\x9Eube\n"},
        {"utf8Signature", "\xEF\xBB\xBF[OUTPUT]\r\npath=\xC4\xB1\r\n", ProfileFile::Encoding::Utf8,
         "\xC4\xB1", "\xEF\xBB\xBF[OUTPUT]\r\npath=/yeni/\r\n"},
        {"ascii", "[OUTPUT]\npath=/veri/\n", ProfileFile::Encoding::Utf8, "/veri/",
         "[OUTPUT]\npath=/yeni/\n"},
    };
    // Each round overwrites the same a.ini. The code page 1254 case is passed over where the
    // platform does not read that code page, while the UTF-8 cases still run.
    for (const Case& c : cases) {
        if (c.encoding == ProfileFile::Encoding::Windows1254 && !TypeParam::readsCodePage1254())
            continue;
        SCOPED_TRACE(c.name);
        const auto path = this->at(u8"a.ini");
        writeBytes(path, c.file);
        {
            ProfileFile ini(path);
            EXPECT_EQ(ini.encoding(), c.encoding);
            EXPECT_EQ(ini.readString("OUTPUT", "path", ""), c.path);
            ini.writeString("OUTPUT", "path", c.path);
            // Only two of the files have this key. Writing it without asking first would add a
            // READER_1 section to the others and spoil the byte comparison.
            if (auto model = ini.value("READER_1", "model"))
                ini.writeString("READER_1", "model", *model);
            ini.save();
        }
        EXPECT_EQ(readBytes(path), c.file);
        {
            // Starts from the file just proved equal to c.file, so afterSave shows the effect of
            // this one change.
            ProfileFile ini(path);
            ini.writeString("OUTPUT", "path", "/yeni/");
            ini.save();
        }
        EXPECT_EQ(readBytes(path), c.afterSave);
    }
}

// A settings file of a Turkish Windows is in code page 1254: read as such,
// kept byte for byte while nothing changes, and written back in it; a
// character the code page lacks is refused before anything is written.
TYPED_TEST_P(ProfileFileContract, ACodePage1254FileKeepsItsBytesAndItsCodePage) {
    if (!TypeParam::readsCodePage1254())
        GTEST_SKIP() << "files here are not read in code page 1254";
    const auto path = this->at(u8"ayarlar.ini");
    // The bytes DE FD F0 are Şığ in code page 1254. The blanks around the equals sign and after
    // the value, and the comment line, are there because a save that rebuilt its lines would lose
    // them.
    const std::string original =
        "[OUTPUT]\r\npath = C:\\Veri\\\xDE\xFD\xF0 \r\n; yorum\r\n[READERS]\r\ncount=1\r\n";
    writeBytes(path, original);
    {
        ProfileFile ini(path);
        EXPECT_EQ(ini.encoding(), ProfileFile::Encoding::Windows1254);
        EXPECT_EQ(ini.readString("OUTPUT", "path", ""), "C:\\Veri\\\xC5\x9E\xC4\xB1\xC4\x9F");
        // Writes the very value that was read, without the trailing blank; this must not count as
        // a change, or the line would be rewritten as "path=".
        ini.writeString("OUTPUT", "path", "C:\\Veri\\\xC5\x9E\xC4\xB1\xC4\x9F");
        ini.save();
        EXPECT_EQ(readBytes(path), original) << "an unchanged file keeps its bytes";
        EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint());

        // This value fits the code page and waits unsaved when the next one is refused. The byte
        // check after the catch thus also proves that a refused save does not write the acceptable
        // part.
        ini.writeString("OUTPUT", "path", "C:\\Yeni\\\xC4\x9E\xC3\xBC");
        // Both calls are inside the try, so the refusal may come from writeString() or from
        // save(). FAIL() returns from the test and is not caught here.
        try {
            ini.writeString("READER_1", "model", "a\xE4\xB8\xAD"); // a中
            ini.save();
            FAIL() << "saved a character code page 1254 lacks";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          "\xE2\x80\x9C\xE4\xB8\xAD\xE2\x80\x9D karakteri dosyan\xC4\xB1n kod "
                          "sayfas\xC4\xB1nda (Windows 1254) yok"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readBytes(path), original);
    }
    // A fresh object starts from the untouched file and does not carry the refused character into
    // this save.
    ProfileFile ini(path);
    ini.writeString("OUTPUT", "path", "C:\\Yeni\\\xC4\x9E\xC3\xBC");
    ini.save();
    const std::string saved = readBytes(path);
    // Ğü is stored as the bytes D0 FC, and the changed line is written without the blanks it had
    // around the equals sign.
    EXPECT_NE(saved.find("path=C:\\Yeni\\\xD0\xFC\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("count=1\r\n"), std::string::npos) << saved;
    EXPECT_EQ(ProfileFile(path).readString("OUTPUT", "path", ""), "C:\\Yeni\\\xC4\x9E\xC3\xBC");
    EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint()) << "what a later read sees";
    EXPECT_EQ(namesIn(this->dir.path()), std::vector<std::string>{"ayarlar.ini"})
        << "no temporary file left behind";
}

TYPED_TEST_P(ProfileFileContract, CodePage1254FileRefusesACharacterItCannotHold) {
    if (!TypeParam::readsCodePage1254())
        GTEST_SKIP() << "files here are not read in code page 1254";
    const auto path = this->at(u8"a.ini");
    writeBytes(path, TurkishWindowsFile);
    ProfileFile ini(path);
    ini.writeString("READER_1", "model", "\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    try {
        ini.save();
        FAIL() << "a character outside the code page was written";
    } catch (const IoError& e) {
        // The message must name the file and the first character that does not fit, so the user
        // can find both.
        const std::string what = e.what();
        EXPECT_NE(what.find(TypeParam::nameOf(path)), std::string::npos) << what;
        EXPECT_NE(what.find("\xE6\x97\xA5"), std::string::npos) << what;
    }
    EXPECT_EQ(readBytes(path), TurkishWindowsFile);

    // Every Turkish letter fits.
    ini.writeString("READER_1", "model",
                    "\xC4\x9F\xC3\xBC\xC5\x9F\xC4\xB1\xC3\xB6\xC3\xA7\xC4\x9E\xC3\x9C"
                    "\xC5\x9E\xC4\xB0\xC3\x96\xC3\x87"); // ğüşıöçĞÜŞİÖÇ
    // The same object saves once the refused value is replaced: a failed save does not make it
    // unusable. The twelve letters take 24 bytes in UTF-8 and twelve in the file.
    ini.save();
    EXPECT_NE(readBytes(path).find("model=\xF0\xFC\xFE\xFD\xF6\xE7\xD0\xDC\xDE\xDD\xD6\xC7\r\n"),
              std::string::npos);
}

// A UTF-8 file stays UTF-8 with its signature and its line ends.
TYPED_TEST_P(ProfileFileContract, AUtf8FileKeepsItsSignatureAndLineEnds) {
    const auto path = this->at(u8"a.ini");
    writeBytes(path, "\xEF\xBB\xBF[S]\nk=\xC5\x9F\xC4\xB1k\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.encoding(), ProfileFile::Encoding::Utf8);
    EXPECT_EQ(ini.readString("S", "k", ""), "\xC5\x9F\xC4\xB1k");
    const std::string before = ini.fingerprint();
    // The character refused in a code page 1254 file is accepted here, since UTF-8 can hold it.
    // The new key goes to the end of its section.
    ini.writeString("S", "m", "\xE4\xB8\xAD");
    ini.save();
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF[S]\nk=\xC5\x9F\xC4\xB1k\nm=\xE4\xB8\xAD\n");
    EXPECT_NE(ini.fingerprint(), before);
    // After save() the object's fingerprint must match the file as written; otherwise its own save
    // would look like a change made by someone else.
    EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint());
}

TYPED_TEST_P(ProfileFileContract, AMissingFileReadsEmptyAndIsCreatedBySave) {
    const auto path = this->at(u8"yeni.ini");
    ProfileFile ini(path);
    EXPECT_EQ(ini.fingerprint(), ProfileFile::AbsentFingerprint);
    // A missing file is no read error; only the fingerprint tells it apart from a file that is
    // there.
    EXPECT_EQ(ini.readError(), "");
    ini.writeInteger("READERS", "count", 0);
    ini.save();
    const std::string eol(TypeParam::NewFileLineEnd);
    EXPECT_EQ(readBytes(path), "[READERS]" + eol + "count=0" + eol)
        << "a new file has the system's line ends";

    // A file that came with LF keeps it.
    writeBytes(this->at(u8"lf.ini"), "[READERS]\ncount=1\n");
    // With LF in the file, the save must not apply NewFileLineEnd, which matters where that is
    // something else.
    ProfileFile lf(this->at(u8"lf.ini"));
    lf.writeInteger("READERS", "count", 2);
    lf.save();
    EXPECT_EQ(readBytes(this->at(u8"lf.ini")), "[READERS]\ncount=2\n");
}

// A folder where the file should be is refused by name on reading and on
// saving; a path through a file cannot be saved; nothing is written over.
TYPED_TEST_P(ProfileFileContract, FailuresNameTheFile) {
    const auto folder = this->at(u8"klas\u00F6r.ini");
    std::filesystem::create_directory(folder);
    writeBytes(this->at(u8"d\u00FCz"), "x");
    {
        ProfileFile ini(folder);
        EXPECT_EQ(ini.readError(), "normal bir dosya de\xC4\x9Fil (klas\xC3\xB6r)");
    }
    // The two paths fail for different reasons: the first is a folder, the second needs the plain
    // file düz to be a folder. Both must give the same opening words followed by the name.
    for (const auto& path : {folder, this->at(u8"d\u00FCz") / u8"alt.ini"}) {
        ProfileFile ini(path);
        ini.writeInteger("READERS", "count", 1);
        try {
            ini.save();
            FAIL() << "saved " << TypeParam::nameOf(path);
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("Ayar dosyas\xC4\xB1 yaz\xC4\xB1lamad\xC4\xB1: " +
                                                 TypeParam::nameOf(path)),
                      std::string::npos)
                << e.what();
        }
    }
    // The failed saves must not have replaced the folder by a file or touched the content of düz.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(readBytes(this->at(u8"d\u00FCz")), "x");
}

// A new test has to be added to this list as well: GoogleTest stops with an error when a test
// defined in the suite is not registered.
REGISTER_TYPED_TEST_SUITE_P(ProfileFileContract, NamesCompareWithoutCaseAndFirstDuplicateWins,
                            LongValuesComeBackWith2047Characters, TheLengthLimitCountsTheBytesOfTheFile,
                            GarbageAndBinaryBytesReadWithoutHarm,
                            ANulByteEndsWhatIsReadAndIsToldUnlessItOnlyPads,
                            SaveKeepsKeysItDoesNotWriteAndReplacesTheFileWhole, KeepsTheEncodingOfTheFile,
                            ACodePage1254FileKeepsItsBytesAndItsCodePage,
                            CodePage1254FileRefusesACharacterItCannotHold,
                            AUtf8FileKeepsItsSignatureAndLineEnds, AMissingFileReadsEmptyAndIsCreatedBySave,
                            FailuresNameTheFile);

} // namespace yoklama::contract
