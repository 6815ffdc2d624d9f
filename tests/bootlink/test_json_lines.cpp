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
