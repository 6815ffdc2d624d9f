// The batch mode's JSON lines read back by an independent JSON parser.
#include "BatchSink.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>
#include <string>
#include <vector>

using namespace bootlink;

TEST(JsonLines, EveryLineIsOneObject) {
    std::ostringstream out, err;
    TJson_Sink sink(out, err);
    sink.Show_Status(0, 1, 0);
    sink.Show_Status(1, 3, 0);
    sink.Show_Progress(40);
    sink.Show_Status(1, 2, 0);
    sink.Show_Message("Update \"finished\"");
    sink.End(0, "Update \"finished\"");
    std::vector<QJsonObject> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
        ASSERT_EQ(e.error, QJsonParseError::NoError) << line;
        ASSERT_TRUE(d.isObject()) << line;
        lines.push_back(d.object());
    }
    ASSERT_EQ(lines.size(), 8u) << out.str();
    EXPECT_EQ(lines[0]["event"].toString(), "status");
    EXPECT_EQ(lines[0]["step"].toString(), "INIT");
    EXPECT_EQ(lines[0]["text"].toString(), "Waiting...");
    EXPECT_EQ(lines[4]["text"].toString(), "Write in Progress...");
    EXPECT_EQ(lines[5]["event"].toString(), "progress");
    EXPECT_EQ(lines[5]["step"].toString(), "FIRMWARE");
    EXPECT_EQ(lines[5]["percent"].toInt(), 40);
    EXPECT_EQ(lines[6]["event"].toString(), "status");
    // The message stays off the output until the end line carries it.
    EXPECT_EQ(err.str(), "Update \"finished\"\n");
    EXPECT_EQ(lines.back()["event"].toString(), "end");
    EXPECT_EQ(lines.back()["exit"].toInt(), 0);
    EXPECT_EQ(lines.back()["result"].toString(), "Update \"finished\"");
}

// Text that is not UTF-8 (a file name in another encoding) still makes a
// JSON string: each byte that starts no well-formed UTF-8 sequence becomes
// U+FFFD, and well-formed sequences pass as they are.
TEST(JsonLines, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const struct {
        const char* name;
        std::string text;
        QString expected;
    } cases[] = {
        {"Latin-1 file name", "/tmp/Pr\xf6ve/bin/", QString::fromUtf8("/tmp/Pr\uFFFDve/bin/")},
        {"well-formed UTF-8 kept", "Pr\xc3\xb6ve \xe2\x82\xac \xf0\x9f\x98\x80",
         QString::fromUtf8("Pr\u00F6ve \u20AC \U0001F600")},
        {"stray continuation bytes",
         "a\x80\xbf"
         "b",
         QString::fromUtf8("a\uFFFD\uFFFDb")},
        {"overlong slash", "\xc0\xaf", QString::fromUtf8("\uFFFD\uFFFD")},
        {"surrogate", "\xed\xa0\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"cut short at the end", "x\xe2\x82", QString::fromUtf8("x\uFFFD\uFFFD")},
        {"0xFF and control", std::string("\xff\x01\"", 3), QString::fromUtf8("\uFFFD\u0001\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = "{\"v\":" + Json_String(c.text) + "}";
        // Valid UTF-8 throughout, so any reader takes it.
        EXPECT_TRUE(QString::fromUtf8(json).toUtf8() == QByteArray::fromStdString(json)) << json;
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json), &e);
        ASSERT_EQ(e.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(d.object()["v"].toString(), c.expected) << json;
    }
}
