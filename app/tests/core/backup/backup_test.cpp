/*
 * Runs backups and restores of a shop database through a Google Sheet script and through a file.
 * FakeSheet plays the script on a loopback server, and the tests change its replies between calls
 * and look at the requests it received. The sheet's address and secret go through the settings,
 * where Backup finds them, so setSheet has to run before a transfer. Failures come out of the
 * tasks as exceptions, which failureOf turns into text to compare.
 */
#include <gtest/gtest.h>


#include "core/backup/backup.h"
#include "korvan/json.h"
#include "support/db_fixture.h"
#include "support/loopback_server.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

class BackupTest : public DbFixture {
 public:
  // Sets the address and the secret together, so no test runs with one of them left from an
  // earlier call.
  static void setSheet(const QString& url, std::string_view secret) {
    run(Db::saveSettings(Map{{"sheetUrl", url.toStdString()}, {"sheetSecret", secret}}));
  }
  // Gives the text of the exception the task ended with, or an empty string when it finished
  // normally. An expected text therefore also proves that the task failed.
  static std::string failureOf(QCoro::Task<> task) {
    try {
      run(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
};

// A web app that answers like the script: a POST gets 302 to a result
// address, whose GET gives the result; a GET with the secret gives the backup.
struct FakeSheet {
  // The reply to the request that follows the redirect. Tests replace it to act out a script error
  // or a login page.
  QByteArray result = R"({"ok":true,"at":"2026-03-05T04:30:00.000Z"})";
  int postStatus = 302;
  QByteArray restoreReply;
  // The handler reads the members through this at each request, so a change between two calls
  // takes effect at once. The server is declared last: the members it reads are ready before it
  // starts and outlive it. The object must stay where it was built.
  LoopbackServer server{[this](const LoopbackServer::Request& request) {
    if (request.method == "POST") {
      // Any other status is answered directly, with no redirect to a result.
      if (postStatus != 302) return jsonResponse(postStatus, "oops");
      LoopbackServer::Response moved = jsonResponse(302, "");
      // The address is relative, so the client has to resolve it against the server. It must also
      // change to GET, because a second POST would only get the redirect again.
      moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/result?user=1")));
      return moved;
    }
    if (request.target.startsWith("/result")) {
      LoopbackServer::Response answer = jsonResponse(200, result);
      // Anything that does not start like a JSON object is sent as a web page, as a login page
      // would be.
      if (!result.startsWith("{")) answer.contentType = "text/html";
      return answer;
    }
    return jsonResponse(200, restoreReply);
  }};
  QString url() const { return server.root() + "/macros/s/abc/exec"; }
};

TEST_F(BackupTest, ASheetBackupIsDoneOnlyWhenTheScriptSaysOk) {
  run(Db::save(Db::suppliers, Map{{"name", "Mehta"}, {"phone", "98"}, {"gstin", ""}, {"address", "Surat"}}));
  FakeSheet sheet;
  setSheet(sheet.url(), "kelp7391");
  run(Backup::toSheet());
  // The POST and the GET that follows the redirect; the outcome is known only after the second.
  ASSERT_EQ(sheet.server.requests().size(), 2);
  const auto& post = sheet.server.requests()[0];
  // The body is JSON all the same, and is parsed as such below.
  EXPECT_EQ(post.header("Content-Type"), "text/plain;charset=utf-8");
  const Value body = korvan::parseJson(post.body.toStdString());
  List keys;
  for (const auto& entry : body.asMap()) keys.emplace_back(entry.name());
  EXPECT_EQ(korvan::toJson(Value(keys)), R"(["secret","tables","raw"])");
  EXPECT_EQ(body["secret"].asText(), "kelp7391");
  EXPECT_EQ(korvan::toJson(body["tables"]["Suppliers"]), R"([["Name","Phone","GSTIN","Address"],["Mehta","98","","Surat"]])");
  // "raw" is a string that holds the whole document as JSON, not a nested object, so it has to be
  // parsed a second time.
  const Value raw = korvan::parseJson(std::string(body["raw"].asText()));
  EXPECT_EQ(raw["app"].asText(), "tillora");
  EXPECT_FALSE(raw["settings"].asMap().find("sheetSecret")) << "the secret never leaves in the document";
  EXPECT_EQ(sheet.server.requests()[1].target, "/result?user=1");
  // The reply's 04:30 UTC and this 10:00 are the same moment at an offset of 5 h 30 min. The
  // stored text carries no zone.
  EXPECT_EQ(Db::settingText("lastBackup", ""), "2026-03-05T10:00:00.000");

  struct Case {
    const char* name;
    QByteArray result;
    int postStatus;
    std::string message;
  };
  // A status of 200 alone is not success: the web page has it too. The script's own text is shown
  // when there is one, and "Backup failed" when there is none. Status 500 comes without a redirect
  // and is named in the message.
  const std::vector<Case> failures = {
      {"wrong secret", R"({"ok":false,"error":"Wrong secret"})", 302, "Wrong secret"},
      {"a script error without a text", R"({"ok":false})", 302, "Backup failed"},
      {"a login page", "<html>Sign in</html>", 302,
       "The Sheet did not answer as the backup script does (code 200). Check the Web app URL and that the script is "
       "deployed for Anyone"},
      {"a server error", "", 500, "Backup failed (code 500)"},
  };
  for (const Case& c : failures) {
    // Cleared before each case, since the successful backup above has set it; a value afterwards
    // would mean that a failure was recorded as a backup.
    run(Db::saveSettings(Map{{"lastBackup", Value()}}));
    sheet.result = c.result;
    sheet.postStatus = c.postStatus;
    EXPECT_EQ(failureOf(Backup::toSheet()), c.message) << c.name;
    EXPECT_TRUE(Db::settings["lastBackup"].isNull()) << c.name;
  }
  // A link of blanks only counts as no link.
  setSheet("  ", "x");
  EXPECT_EQ(failureOf(Backup::toSheet()), "Enter the Google Sheet link (Web app URL) first");
}

TEST_F(BackupTest, ARestoreFromTheSheetKeepsTheLinkAndTheSecret) {
  FakeSheet sheet;
  // A secret with a blank, a plus, an ampersand and an equals sign reaches the
  // script as it was, read the way a web form's query is read.
  setSheet(sheet.url(), "kelp +73&x=91");
  sheet.restoreReply = R"({"ok":false,"error":"No backup in the Sheet yet"})";
  EXPECT_EQ(failureOf(Backup::restoreFromSheet()), "No backup in the Sheet yet");
  const QByteArray target = sheet.server.requests().back().target;
  const QList<QByteArray> fields = target.mid(target.indexOf('?') + 1).split('&');
  // An ampersand sent unescaped would split the secret here and give two fields.
  ASSERT_EQ(fields.size(), 1) << target.toStdString();
  ASSERT_TRUE(fields[0].startsWith("secret=")) << target.toStdString();
  QByteArray secret = fields[0].mid(7);
  // In a form's query a plus stands for a blank, so it is replaced before the percent codes are
  // decoded. A real plus must arrive as %2B: sent bare, it would turn into a blank here and the
  // comparison would fail.
  secret.replace('+', ' ');
  EXPECT_EQ(QByteArray::fromPercentEncoding(secret), "kelp +73&x=91");

  // The settings in this document have neither a sheet address nor a secret, so finding both after
  // the restore shows that the ones on the device were kept.
  const Value document = Map{{"app", "tillora"}, {"version", 1}, {"suppliers", List{Map{{"id", 9}, {"name", "Joshi"}}}},
                             {"settings", Map{{"shopName", "Restored Shop"}}}};
  // The document is turned into text twice, first by itself and then as the string "raw" inside
  // the reply, just as the backup sends it.
  sheet.restoreReply = QByteArray::fromStdString(
      korvan::toJson(Value(Map{{"ok", true}, {"raw", korvan::toJson(document)}})));
  run(Backup::restoreFromSheet());
  EXPECT_EQ(run(Db::get(Db::suppliers, 9))["name"].asText(), "Joshi");
  EXPECT_EQ(Db::settingText("shopName", ""), "Restored Shop");
  EXPECT_EQ(Db::settingText("sheetUrl", ""), sheet.url().toStdString());
  EXPECT_EQ(Db::settingText("sheetSecret", ""), "kelp +73&x=91");

  sheet.restoreReply = "not json";
  EXPECT_EQ(failureOf(Backup::restoreFromSheet()), "Could not read the reply from the Sheet (code 200)");
}

TEST_F(BackupTest, CellsAndTables) {
  struct Case {
    Value value;
    std::string json;
  };
  // Null becomes an empty cell, while numbers and booleans keep their type. Text that starts with
  // "=" or "+" gets an apostrophe in front, which makes a spreadsheet take it as text and not as a
  // formula. "-5 off" stays as it is.
  const std::vector<Case> cells = {{Value(), R"("")"},        {Value(-5), "-5"},           {Value(2.5), "2.5"},
                                   {Value(true), "true"},     {Value("=SUM(A1)"), R"x("'=SUM(A1)")x"},
                                   {Value("+91 98"), R"("'+91 98")"}, {Value("-5 off"), R"("-5 off")"}};
  for (const Case& c : cells) EXPECT_EQ(korvan::toJson(Backup::cell(c.value)), c.json) << c.json;
  // Rows are fitted to the three headings: the short one is filled with empty cells, and the
  // fourth value of the long one is dropped.
  const List table = Backup::table(List{"A", "B", "C"}, List{List{1}, List{1, 2, 3, 4}});
  EXPECT_EQ(korvan::toJson(Value(table)), R"([["A","B","C"],[1,"",""],[1,2,3]])");

  // Built to have gaps: a sale without lines, a purchase without a supplier id, and a variant
  // whose product 8 does not exist.
  const Value document = Map{
      {"sales", List{Map{{"invoiceNo", "INV-1"}, {"createdAt", "t"}, {"items", List{Map{{"name", "a"}}, Map{{"name", "b"}}, Map{{"name", "c"}}}}},
                     Map{{"invoiceNo", "INV-2"}, {"items", List{}}}}},
      {"purchases", List{Map{{"billNo", "P1"}, {"supplierId", 3}, {"supplierName", "old"}}, Map{{"billNo", "P2"}, {"supplierName", "Typed"}}}},
      {"suppliers", List{Map{{"id", 3}, {"name", "Mehta"}}}},
      {"variants", List{Map{{"productId", 7}, {"size", "M"}}, Map{{"productId", 8}}}},
      {"products", List{Map{{"id", 7}, {"name", "Kurta"}, {"category", "Men"}}}}};
  const Value tabs = Backup::readableTables(document);
  List names;
  for (const auto& entry : tabs.asMap()) names.emplace_back(entry.name());
  EXPECT_EQ(korvan::toJson(Value(names)),
            R"(["Sales","SaleItems","Purchases","PurchaseItems","Expenses","GeneralPurchases","Stock","Suppliers"])");
  // The heading row is counted as well: one plus the three lines of INV-1.
  EXPECT_EQ(tabs["SaleItems"].asList().size(), 4u) << "three lines, none for the bill without lines";
  EXPECT_EQ(tabs["SaleItems"].asList()[3].asList()[0].asText(), "INV-1");
  // The supplier's present name, found by id 3, wins over the "old" name kept in the purchase.
  // Without an id, the typed name is all there is.
  EXPECT_EQ(tabs["Purchases"].asList()[1].asList()[2].asText(), "Mehta");
  EXPECT_EQ(tabs["Purchases"].asList()[2].asList()[2].asText(), "Typed");
  // Name and category come from product 7, found through the variant's "productId"; fields that
  // neither record has become empty cells.
  EXPECT_EQ(korvan::toJson(tabs["Stock"].asList()[1]), R"(["Kurta","Men","","","M","","","","",""])");
  EXPECT_EQ(tabs["Stock"].asList()[2].asList()[0].asText(), "") << "no product: empty cells";
}

TEST_F(BackupTest, TheAutomaticBackupRunsWhenADayHasPassed) {
  FakeSheet sheet;
  // The ages below are measured from this moment, so the 24-hour limit is tested correctly only if
  // the clock Backup reads agrees with it.
  const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
  struct Case {
    const char* name;
    QString url;
    Value lastBackup;
    bool due;
  };
  // The limit is inclusive: 86340 seconds ago is too early, 86400 is due. Text that is no date
  // counts like no backup at all, while a date in the future is not due.
  const std::vector<Case> cases = {
      {"23 h 59 min ago", sheet.url(), Value(Db::stamp(now.addSecs(-(24 * 3600 - 60)))), false},
      {"24 h ago", sheet.url(), Value(Db::stamp(now.addSecs(-24 * 3600))), true},
      {"never", sheet.url(), Value(), true},
      {"garbage", sheet.url(), Value("yesterday"), true},
      {"in the future", sheet.url(), Value(Db::stamp(now.addDays(2))), false},
      {"no link", "", Value(), false},
  };
  for (const Case& c : cases) {
    // Both settings are written anew for each case, because a backup that ran in the case before
    // has changed "lastBackup".
    run(Db::saveSettings(Map{{"sheetUrl", c.url.toStdString()}, {"lastBackup", c.lastBackup}}));
    // The server keeps the requests of all cases, so only the growth during this call tells
    // whether a backup ran.
    const qsizetype before = sheet.server.requests().size();
    run(Backup::autoBackupIfDue());
    EXPECT_EQ(sheet.server.requests().size() > before, c.due) << c.name;
  }
  // The same status makes Backup::toSheet throw; the automatic run must not pass that on to its
  // caller.
  sheet.postStatus = 500;
  run(Db::saveSettings(Map{{"sheetUrl", sheet.url().toStdString()}, {"lastBackup", Value()}}));
  EXPECT_NO_THROW(run(Backup::autoBackupIfDue())) << "failures are swallowed";
}

TEST_F(BackupTest, TheFileBackupGoesBackAsItCame) {
  run(Db::save(Db::suppliers, Map{{"name", "Mehta"}}));
  const QByteArray bytes = run(Backup::fileBytes());
  EXPECT_EQ(Backup::fileName(), "shop_backup_2026-03-05.json");
  // Removed before the import, so the supplier found afterwards can only have come from the bytes.
  // It returns under its old id, 1.
  inTxn([](korvan::Transaction& txn) -> QCoro::Task<> { co_await Db::suppliers.del(txn); });
  run(Backup::importFile(bytes));
  EXPECT_EQ(run(Db::get(Db::suppliers, 1))["name"].asText(), "Mehta");
  // Valid JSON, but a list and not a document, so being readable is not enough.
  EXPECT_EQ(failureOf(Backup::importFile("[1]")), "This is not a backup file of this app");
  EXPECT_TRUE(Backup::scriptText().startsWith(
      "// Tillora backup script. Keep SECRET the same as the \"Secret\" box in the app.\n"));
}

}  // namespace
