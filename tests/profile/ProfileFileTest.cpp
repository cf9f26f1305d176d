// Reading a profile: every kind of bad field named with its reason, a newer
// version refused whole, a partial profile, and the round trip through a file.
#include "profile/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using profile::FileError;
using profile::Problem;
using profile::Profile;
using profile::ProfileFile;

// Prefixes the header with format and version 1, adding a comma only when fields is non-empty, so
// Body("") is the bare header object.
QByteArray Body(const char* fields) {
    return QByteArray(R"({"format": "kv27-profile", "version": 1)") + (*fields ? ", " : "") + fields + "}";
}

// channel is 0 for fields that are not per channel and otherwise the 1-based channel, so the
// second element of offsets reports channel 2.
TEST(ProfileRead, RefusesEachKindOfBadFieldAndSaysWhichAndWhy) {
    struct Case {
        const char* what;
        QByteArray json;
        Problem problem;
        const char* field;
        int channel;
        const char* says;  // part of the message
    };
    // Version is checked before any other key: version 2 is refused as NewerVersion although it
    // carries keys version 1 does not know. Station must lie in 1..247, and giving both address
    // and its older spelling station is refused on station. 43000 is a rate the module has but the
    // PC port cannot use, while 14400 is not a module rate at all. Offsets are held as tenths, so
    // 3276.8 is one past the largest, and 0.25 is too fine.
    const Case cases[] = {
        {"not JSON", "{\"format\": ", Problem::Syntax, "", 0, "不是有效的JSON"},
        {"a list", "[1, 2]", Problem::NotAnObject, "", 0, "JSON对象"},
        {"no format", R"({"version": 1})", Problem::Format, "format", 0, "format: 缺少"},
        {"another format", R"({"format": "kv26-profile", "version": 1})", Problem::Format, "format", 0,
         "\"kv26-profile\""},
        {"no version", R"({"format": "kv27-profile"})", Problem::Version, "version", 0, "version: 缺少"},
        {"version as text", R"({"format": "kv27-profile", "version": "1"})", Problem::Version, "version", 0,
         "不是版本号"},
        {"version 0", R"({"format": "kv27-profile", "version": 0})", Problem::Version, "version", 0, "不是版本号"},
        {"a newer version, with keys it alone knows",
         R"({"format": "kv27-profile", "version": 2, "station": 7, "filter": 3})", Problem::NewerVersion, "version", 0,
         "第2版"},
        {"unknown key", Body(R"("station": 7, "stations": 8)"), Problem::UnknownKey, "stations", 0, "未知的项"},
        {"station as text", Body(R"("station": "7")"), Problem::WrongType, "station", 0, "应为整数, 文件中为文字"},
        {"station 0", Body(R"("station": 0)"), Problem::OutOfRange, "station", 0, "1到247"},
        {"station 248", Body(R"("station": 248)"), Problem::OutOfRange, "station", 0, "248 超出范围"},
        {"station 7.5", Body(R"("station": 7.5)"), Problem::Precision, "station", 0, "7.5 不是整数"},
        {"address 0", Body(R"("address": 0)"), Problem::OutOfRange, "address", 0, "address: 0 超出范围"},
        {"address as text", Body(R"("address": "7")"), Problem::WrongType, "address", 0, "应为整数"},
        {"address past any integer", Body(R"("address": 1e100)"), Problem::OutOfRange, "address", 0,
         "address: 1e+100 超出范围"},
        {"station below any integer", Body(R"("station": -1e300)"), Problem::OutOfRange, "station", 0,
         "station: -1e+300 超出范围"},
        {"address and its old spelling", Body(R"("address": 7, "station": 7)"), Problem::UnknownKey, "station", 0,
         "station 是 address 的旧写法"},
        {"rate 43000", Body(R"("baud": 43000)"), Problem::UnsupportedValue, "baud", 0, "PC串口不支持"},
        {"rate not the module's", Body(R"("baud": 14400)"), Problem::OutOfRange, "baud", 0, "14400 不是模块的波特率"},
        {"rate negative", Body(R"("baud": -9600)"), Problem::OutOfRange, "baud", 0, "不是模块的波特率"},
        {"rate as text", Body(R"("baud": "19200")"), Problem::WrongType, "baud", 0, "应为整数"},
        {"parity unknown", Body(R"("parity": "MARK")"), Problem::OutOfRange, "parity", 0, "\"MARK\" 不是校验方式"},
        {"parity as number", Body(R"("parity": 2)"), Problem::WrongType, "parity", 0, "文件中为数字"},
        {"stop bits 1.5", Body(R"("stop_bits": "1.5")"), Problem::UnsupportedValue, "stop_bits", 0, "PC串口不支持"},
        {"stop bits 3", Body(R"("stop_bits": "3")"), Problem::OutOfRange, "stop_bits", 0, "\"3\" 不是停止位"},
        {"stop bits as number", Body(R"("stop_bits": 1)"), Problem::WrongType, "stop_bits", 0, "文件中为数字"},
        {"three offsets", Body(R"("offsets": [0, 0, 0])"), Problem::OutOfRange, "offsets", 0, "文件中有3个"},
        {"offsets as number", Body(R"("offsets": 0.5)"), Problem::WrongType, "offsets", 0, "列表"},
        {"an offset as text", Body(R"("offsets": [0, "0.5", 0, 0])"), Problem::WrongType, "offsets", 2,
         "offsets 通道2: 应为数字"},
        {"an offset too large", Body(R"("offsets": [0, 0, 3276.8, 0])"), Problem::OutOfRange, "offsets", 3,
         "offsets 通道3: 3276.8 超出范围"},
        {"an offset finer than a tenth", Body(R"("offsets": [0, 0, 0, 0.25])"), Problem::Precision, "offsets", 4,
         "最多一位小数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileError error;
        // Parse returns an empty optional on any refusal and fills error with the first problem
        // found.
        EXPECT_FALSE(ProfileFile::Parse(c.json, error).has_value());
        EXPECT_EQ(error.problem, c.problem);
        EXPECT_EQ(error.field.toStdString(), c.field);
        EXPECT_EQ(error.channel, c.channel);
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
}

// Every Profile field is optional: a key absent from the file stays unset, and a null offset
// leaves that one channel unset.
TEST(ProfileRead, TakesWhatAFileHoldsAndLeavesTheRestOut) {
    struct Case {
        const char* what;
        QByteArray json;
        Profile expected;
    };
    Profile full;
    full.station = 7;
    full.baud = 19200;
    full.parity = 2;
    full.stopBits = 0;
    // Offsets are stored in tenths: 0.5, -0.3, 0 and 1.2 in the file become 5, -3, 0 and 12.
    full.offsets = {5, -3, 0, 12};
    Profile partial;
    partial.baud = 115200;
    // -12.8 and 12.7 in the file become -128 and 127.
    partial.offsets = {std::nullopt, -128, std::nullopt, 127};
    Profile twoStop;
    twoStop.stopBits = 2;
    twoStop.parity = 1;
    // Parity names are matched without regard to case, "EVEN" giving 2 and "odd" 1; stop bits "1"
    // give 0 and "2.0" give 2.
    const Case cases[] = {
        {"everything",
         Body(R"("address": 7, "baud": 19200, "parity": "EVEN", "stop_bits": "1", "offsets": [0.5, -0.3, 0, 1.2])"),
         full},
        {"the address as earlier files spell it",
         Body(R"("station": 7, "baud": 19200, "parity": "EVEN", "stop_bits": "1", "offsets": [0.5, -0.3, 0, 1.2])"),
         full},
        {"nothing but the header", Body(""), Profile{}},
        {"a rate and two offsets", Body(R"("baud": 115200, "offsets": [null, -12.8, null, 12.7])"), partial},
        {"the window's names", Body(R"("stop_bits": "2.0", "parity": "odd")"), twoStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileError error;
        const auto p = ProfileFile::Parse(c.json, error);
        ASSERT_TRUE(p.has_value()) << error.message.toStdString();
        EXPECT_EQ(*p, c.expected);
    }
}

// Each case writes a valid profile padded to an exact size, one byte under, at, or past
// kMostBytes.
TEST(ProfileRead, AFileLongerThanAnyProfileIsRefusedUnreadNamingThePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        qint64 size;
        bool read;
    } cases[] = {
        {"at the bound", ProfileFile::kMostBytes, true},
        {"a byte past it", ProfileFile::kMostBytes + 1, false},
        {"far past it", 8 * ProfileFile::kMostBytes, false},
    };
    for (const Case& c : cases) {
        // A good profile, padded with spaces to the size.
        QByteArray text = Body(R"("address": 7)");
        // Trailing spaces after the closing brace are whitespace the JSON reader accepts, so only
        // the size decides the outcome.
        text.append(c.size - text.size(), ' ');
        const QString path = dir.filePath(QStringLiteral("big.json"));
        QFile file(path);
        // The write check confirms the file on disk has exactly the intended size.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == c.size && file.flush()) << c.what;
        file.close();
        FileError error;
        const auto read = ProfileFile::Load(path, error);
        ASSERT_EQ(read.has_value(), c.read) << c.what << ": " << error.message.toStdString();
        if (c.read) {
            // The file spells it address, but it is read into station.
            EXPECT_EQ(read->station, std::optional<std::uint8_t>(7)) << c.what;
        } else {
            EXPECT_EQ(error.problem, Problem::Unreadable) << c.what;
            // Over the bound, the message names the path and 1048576 bytes.
            EXPECT_EQ(error.message, QStringLiteral("%1 超过 1048576 字节, 不是配置文件").arg(path)) << c.what;
        }
    }
#ifdef Q_OS_LINUX
    // A device without end is read up to the bound, not until memory runs out.
    FileError error;
    // /dev/zero never ends, so Load must stop reading at the bound rather than read until memory
    // runs out.
    EXPECT_FALSE(ProfileFile::Load(QStringLiteral("/dev/zero"), error));
    EXPECT_EQ(error.message, QStringLiteral("/dev/zero 超过 1048576 字节, 不是配置文件"));
#endif
}

TEST(ProfileWrite, WritesWhatATechnicianReadsAndReadsItBack) {
    Profile p;
    p.station = 7;
    p.baud = 19200;
    p.parity = 2;
    p.stopBits = 0;
    p.offsets = {5, -3, 0, 12};
    // Output has four-space indentation and the header first, then the keys in a fixed order.
    // Address is written under its new spelling, parity 2 as "EVEN", stop code 0 as "1", and
    // offsets as decimals of their tenths on one line, with a final newline.
    EXPECT_EQ(ProfileFile::Json(p).toStdString(),
              "{\n"
              "    \"format\": \"kv27-profile\",\n"
              "    \"version\": 1,\n"
              "    \"address\": 7,\n"
              "    \"baud\": 19200,\n"
              "    \"parity\": \"EVEN\",\n"
              "    \"stop_bits\": \"1\",\n"
              "    \"offsets\": [0.5, -0.3, 0, 1.2]\n"
              "}\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plant.json"));
    Profile partial;
    partial.stopBits = 2;
    partial.offsets = {-1, std::nullopt, -128, 32767};
    // Round trips a full profile, a partial one with a channel left unset and the extremes -128
    // and 32767 tenths, and an empty one.
    for (const Profile& written : {p, partial, Profile{}}) {
        FileError error;
        ASSERT_TRUE(ProfileFile::Save(path, written, error)) << error.message.toStdString();
        const auto read = ProfileFile::Load(path, error);
        ASSERT_TRUE(read.has_value()) << error.message.toStdString();
        EXPECT_EQ(*read, written);
    }
}

// Save checks a profile by the reader's own rules before touching the file, so a refused save
// leaves the earlier file loadable.
TEST(ProfileWrite, WhatTheReaderWouldRefuseIsNotWrittenAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.json"));
    Profile good;
    good.station = 7;
    FileError error;
    ASSERT_TRUE(ProfileFile::Save(path, good, error));
    Profile rate43000;
    rate43000.baud = 43000;
    Profile stop15;
    stop15.stopBits = 1;
    for (const Profile& bad : {rate43000, stop15}) {
        EXPECT_FALSE(ProfileFile::Save(path, bad, error));
        EXPECT_EQ(error.problem, Problem::UnsupportedValue);
        // Loading after each refused save still gives the first good profile.
        EXPECT_EQ(*ProfileFile::Load(path, error), good);
    }
    // A path whose folder does not exist fails as Unwritable, and a missing file fails to load as
    // Unreadable.
    EXPECT_FALSE(ProfileFile::Save(dir.filePath(QStringLiteral("no/such/folder/p.json")), good, error));
    EXPECT_EQ(error.problem, Problem::Unwritable);
    EXPECT_FALSE(ProfileFile::Load(dir.filePath(QStringLiteral("missing.json")), error));
    EXPECT_EQ(error.problem, Problem::Unreadable);
}

}  // namespace
