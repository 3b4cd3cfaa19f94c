// Auth without the database: the stored hash forms, permissions, user IDs and
// the lock-out waits and messages.

#include "core/auth/auth.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QByteArray>

#include "support/show_value.h"

namespace {

using korvan::Map;
using korvan::Value;

// Expected values computed outside this code base with Python's hashlib and base64.
struct HashCase {
  const char* name;
  std::string salt;
  std::string password;
  // What Auth::hash gives: 64 lower-case hex digits. The user tests below store this form under
  // "hash".
  std::string userHash;
  // What Auth::strongHash gives: "v2:" and 44 characters of padded base64url. The owner tests
  // store this form under "ownerHash".
  std::string strongHash;
};

// KnownAnswers also picks the non-ASCII case by its index, 1, so a new case belongs at the end.
const std::vector<HashCase>& knownAnswers() {
  static const std::vector<HashCase> cases = {
      {"ASCII salt", "AAAAAAAAAAAAAAAAAAAAAA==", "secret1",
       "4d45b636f7cf6182a48d925e88a0a9d87845790174f3a0d1f36095048858c9f9",
       "v2:LCbKyJpUsMETaL9GMl-HuHpqbp8m_sFM3ienDXaZzPU="},
      {"non-ASCII salt and password with a trailing blank", "ñandú-ß✓", "pässwörd ☃ ",
       "6cf83c2d5c80071e9a059680071e022b949307369bfebc8988562a5df9cf1253",
       "v2:F1WpjDZGhazYX8W05k7dzCVNHBIVkUu_rm1WD_9-yGI="},
  };
  return cases;
}

TEST(AuthHash, KnownAnswers) {
  for (const HashCase& c : knownAnswers()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Auth::hash(c.password, c.salt), c.userHash);
    EXPECT_EQ(Auth::strongHash(c.password, c.salt), c.strongHash);
  }
  // The trailing blank is part of the password.
  EXPECT_NE(Auth::hash("pässwörd ☃", "ñandú-ß✓"), knownAnswers()[1].userHash);
}

TEST(AuthHash, SaltsAre16UniformBytesInPaddedBase64Url) {
  std::set<std::string> salts;
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 4096; ++i) {
    // 16 bytes are 128 bits: 21 characters of 6 bits, one more for the last 2 bits, then "==" as
    // padding, 24 in all.
    const std::string salt = Auth::newSalt();
    ASSERT_EQ(salt.size(), 24u) << salt;
    ASSERT_EQ(salt.substr(22), "==") << salt;
    // The URL form writes "-" and "_" where plain base64 has "+" and "/".
    ASSERT_EQ(salt.find_first_of("+/"), std::string::npos) << salt;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(salt), QByteArray::Base64UrlEncoding);
    ASSERT_EQ(bytes.size(), 16);
    // Where char is signed, bytes from 128 up would be negative indexes without the cast.
    for (const char byte : bytes) ++seen[static_cast<unsigned char>(byte)];
    salts.insert(salt);
  }
  // A set drops duplicates, so a single repeated salt would make it smaller than 4096.
  EXPECT_EQ(salts.size(), 4096u);
  // 65,536 bytes: a value that never turns up would mean the bytes are not uniform in 0..255.
  for (int value = 0; value < 256; ++value) EXPECT_GT(seen[value], 0) << value;
}

TEST(AuthHash, SameHashNeedsAStoredTextOfTheSameLength) {
  EXPECT_TRUE(Auth::sameHash("abc", "abc"));
  EXPECT_FALSE(Auth::sameHash("abc", "abd"));
  EXPECT_FALSE(Auth::sameHash("abc", "abcd"));
  EXPECT_FALSE(Auth::sameHash("", ""));
}

// A null argument leaves its key out of the record, so a case can tell a missing salt or hash from
// one of the wrong type.
Value userWith(Value salt, Value hash) {
  Map user{{"role", "staff"}};
  if (!salt.isNull()) user.append("salt", salt);
  if (!hash.isNull()) user.append("hash", hash);
  return user;
}

TEST(AuthHash, UserPasswordNeedsSaltAndHash) {
  const std::string salt = "AAAAAAAAAAAAAAAAAAAAAA==";
  const std::string good = Auth::hash("secret1", salt);
  EXPECT_TRUE(Auth::userPasswordOk(userWith(salt, good), "secret1"));
  // The password is compared as typed: neither blanks at its end nor its case are evened out.
  EXPECT_FALSE(Auth::userPasswordOk(userWith(salt, good), "secret1 "));
  EXPECT_FALSE(Auth::userPasswordOk(userWith(salt, good), "Secret1"));

  struct Case {
    const char* name;
    Value user;
    std::string password;
  };
  // The rows spoil the salt or the hash in different ways, by leaving it out or storing a number,
  // for instance. The password is the right one for the part left intact, so a refusal comes from
  // the spoiled part.
  const std::vector<Case> neverMatch = {
      {"no salt, hash of the empty salt", userWith(nullptr, Auth::hash("secret1", "")), "secret1"},
      {"empty salt", userWith("", Auth::hash("secret1", "")), "secret1"},
      {"salt no text", userWith(7, good), "secret1"},
      {"no hash", userWith(salt, nullptr), "secret1"},
      {"empty hash, empty password", userWith(salt, ""), ""},
      {"hash no text", userWith(salt, 1), "secret1"},
  };
  for (const Case& c : neverMatch) EXPECT_FALSE(Auth::userPasswordOk(c.user, c.password)) << c.name;
}

// Puts a known first password in place of the built-in owner salt and hash. These are shared by
// the whole test process, so the fixture saves them before a test and writes both back after it,
// even when an assertion has ended the test early.
class OwnerPassword : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {Auth::defaultOwnerSalt, Auth::defaultOwnerHash};
    Auth::defaultOwnerSalt = "test-owner-salt";
    Auth::defaultOwnerHash = Auth::hash("first-pass", "test-owner-salt");
  }
  void TearDown() override { std::tie(Auth::defaultOwnerSalt, Auth::defaultOwnerHash) = saved_; }

 private:
  std::pair<std::string, std::string> saved_;
};

// Until the settings hold an "ownerHash" the default password logs the owner in. Once one is set,
// the default must stop working. The default is stored in the form of Auth::hash and the owner's
// own in that of Auth::strongHash, so the check has to accept both.
TEST_F(OwnerPassword, FirstPasswordUntilTheOwnerSetsOne) {
  const Value fresh = Map{{"shopName", "Shop"}};
  EXPECT_TRUE(Auth::ownerPasswordOk(fresh, "first-pass"));
  EXPECT_FALSE(Auth::ownerPasswordOk(fresh, "first-pass "));
  EXPECT_EQ(Auth::ownerHashNow(fresh), Auth::defaultOwnerHash);
  // An empty "ownerHash" counts as none.
  EXPECT_TRUE(Auth::ownerPasswordOk(Map{{"ownerHash", ""}, {"ownerSalt", "x"}}, "first-pass"));

  const std::string salt = Auth::newSalt();
  const Value set = Map{{"ownerHash", Auth::strongHash("new-pass", salt)}, {"ownerSalt", salt}};
  EXPECT_TRUE(Auth::ownerPasswordOk(set, "new-pass"));
  EXPECT_FALSE(Auth::ownerPasswordOk(set, "first-pass"));
  EXPECT_EQ(Auth::ownerHashNow(set), Auth::strongHash("new-pass", salt));
}

TEST_F(OwnerPassword, MissingSaltOrHashNeverMatches) {
  // An owner hash without its salt locks out both passwords: the check must not fall back to the
  // default because the stored pair is incomplete.
  const Value noSalt = Map{{"ownerHash", Auth::strongHash("new-pass", "")}};
  EXPECT_FALSE(Auth::ownerPasswordOk(noSalt, "new-pass"));
  EXPECT_FALSE(Auth::ownerPasswordOk(noSalt, "first-pass"));

  // The defaults are spoiled one at a time, first the hash with the salt still there, then the
  // salt with a hash in place, so that neither check can hide behind the other.
  Auth::defaultOwnerHash.clear();
  EXPECT_FALSE(Auth::ownerPasswordOk(Value(Map{}), "first-pass"));
  EXPECT_FALSE(Auth::ownerPasswordOk(Value(Map{}), ""));

  Auth::defaultOwnerSalt.clear();
  Auth::defaultOwnerHash = Auth::hash("first-pass", "");
  EXPECT_FALSE(Auth::ownerPasswordOk(Value(Map{}), "first-pass"));
}

// ---- roles and permissions ----------------------------------------------------

class AuthUser : public ::testing::Test {
 protected:
  // The logged-in user is shared by the whole process. Clearing it here lets RolesAndName start
  // with nobody logged in, whichever test ran before.
  void TearDown() override { Auth::currentUser = nullptr; }
};

// Built from Auth::permissions, so a permission added there is switched on here too.
Value allSwitchesOn() {
  Map perms;
  for (const Auth::Permission& permission : Auth::permissions()) perms.append(permission.key, true);
  return perms;
}

Value staff(std::int64_t id, Value perms = Map{}) {
  return Map{{"role", "staff"}, {"active", true}, {"perms", perms}, {"name", "S"}, {"username", "s"}, {"id", id}};
}

// The perms are empty on purpose: what an admin may do in the tests below has to come from the
// role.
Value admin(std::int64_t id) {
  return Map{{"role", "admin"}, {"perms", Map{}}, {"name", "A"}, {"username", "a"}, {"id", id}};
}

TEST(AuthPerms, KeysInEditorOrderWithLabels) {
  std::vector<std::string> keys;
  for (const Auth::Permission& permission : Auth::permissions()) keys.emplace_back(permission.key);
  // Comparing whole vectors checks the order and the count as well as the keys. The label checks
  // below index into the same order: 2 is "purchase", 11 "backup" and 12 "users".
  EXPECT_EQ(keys, (std::vector<std::string>{"sale", "sale_edit", "purchase", "expense", "general", "stock",
                                            "stock_edit", "labels", "suppliers", "reports", "settings", "backup",
                                            "users"}));
  EXPECT_EQ(Auth::permissions()[2].label, "Purchase (goods from supplier)");
  EXPECT_EQ(Auth::permissions()[11].label, "Backup (Google Sheet)");
  EXPECT_EQ(Auth::permissions()[12].label, "Manage staff users");
}

TEST_F(AuthUser, CanTable) {
  struct Case {
    const char* name;
    Value user;
    std::string key;
    bool expected;
  };
  // For staff a key counts if its value is a real true; the text "true" and the number 1 give
  // nothing. "admin" is not among the switches, so having them all on does not grant it, yet a
  // true stored under that key does. For admins and the owner the role decides, without a look at
  // the perms.
  const std::vector<Case> cases = {
      {"nobody", nullptr, "sale", false},
      {"staff with the key", staff(1, Map{{"stock", true}}), "stock", true},
      {"staff, text true", staff(1, Map{{"stock", "true"}}), "stock", false},
      {"staff, number 1", staff(1, Map{{"stock", 1}}), "stock", false},
      {"staff, false", staff(1, Map{{"stock", false}}), "stock", false},
      {"staff without the key", staff(1, Map{{"sale", true}}), "stock", false},
      {"staff, perms no map", Map{{"role", "staff"}, {"perms", "stock"}, {"id", 1}}, "stock", false},
      {"staff, no perms", Map{{"role", "staff"}, {"id", 1}}, "stock", false},
      {"staff with every switch, admin", staff(1, allSwitchesOn()), "admin", false},
      {"staff with admin true by hand, admin", staff(1, Map{{"admin", true}}), "admin", true},
      {"admin, any key", admin(2), "stock", true},
      {"admin, admin", admin(2), "admin", true},
      {"owner, admin", Auth::ownerRecord(), "admin", true},
      {"owner, users", Auth::ownerRecord(), "users", true},
      {"stored record with role super", Map{{"role", "super"}, {"id", 9}}, "admin", true},
  };
  for (const Case& c : cases) {
    Auth::currentUser = c.user;
    EXPECT_EQ(Auth::can(c.key), c.expected) << c.name;
  }
}

TEST_F(AuthUser, CanManageMatrix) {
  const Value owner = Auth::ownerRecord();
  const Value plainStaff = staff(10);
  const Value staffWithUsers = staff(11, Map{{"users", true}});
  const Value admin20 = admin(20);
  const Value otherStaff = staff(30);
  const Value otherAdmin = admin(40);
  const Value storedSuper = Map{{"role", "super"}, {"id", 50}};
  struct Case {
    const char* name;
    Value current;
    Value target;
    bool expected;
  };
  // Users may manage themselves whatever their role, which is matched by id, so the other records
  // have ids of their own. Beyond that the owner manages everyone, while admins and staff with
  // "users" manage staff but no admins or owners. In the last row both sides lack an id, and two
  // missing ids must not pass for the same user.
  const std::vector<Case> cases = {
      {"owner, admin", owner, otherAdmin, true},
      {"owner, staff", owner, otherStaff, true},
      {"owner, stored super", owner, storedSuper, true},
      {"admin, self", admin20, admin20, true},
      {"admin, other admin", admin20, otherAdmin, false},
      {"admin, staff", admin20, otherStaff, true},
      {"admin, stored super", admin20, storedSuper, false},
      {"staff with users, self", staffWithUsers, staffWithUsers, true},
      {"staff with users, staff", staffWithUsers, otherStaff, true},
      {"staff with users, admin", staffWithUsers, otherAdmin, false},
      {"staff, self", plainStaff, plainStaff, true},
      {"staff, staff", plainStaff, otherStaff, false},
      {"staff, admin", plainStaff, otherAdmin, false},
      {"nobody, staff", nullptr, otherStaff, false},
      {"nobody, record without id", nullptr, Map{{"role", "admin"}}, false},
  };
  for (const Case& c : cases) {
    Auth::currentUser = c.current;
    EXPECT_EQ(Auth::canManage(c.target), c.expected) << c.name;
  }
}

TEST_F(AuthUser, RolesAndName) {
  EXPECT_FALSE(Auth::isSuper());
  EXPECT_FALSE(Auth::isAdmin());
  EXPECT_EQ(Auth::name(), "");

  // The owner counts as an admin too, so code that asks isAdmin() lets both in.
  Auth::currentUser = Auth::ownerRecord();
  EXPECT_TRUE(Auth::isSuper());
  EXPECT_TRUE(Auth::isAdmin());
  EXPECT_EQ(Auth::name(), "Pellam");

  Auth::currentUser = admin(2);
  EXPECT_FALSE(Auth::isSuper());
  EXPECT_TRUE(Auth::isAdmin());

  Auth::currentUser = Map{{"role", "staff"}, {"name", ""}, {"username", "ravi"}, {"id", 3}};
  EXPECT_FALSE(Auth::isAdmin());
  EXPECT_EQ(Auth::name(), "");
  // Without a "name" the user ID stands in for it.
  Auth::currentUser = Map{{"role", "staff"}, {"username", "ravi"}, {"id", 3}};
  EXPECT_EQ(Auth::name(), "ravi");
}

// The owner's record has the id -1 and no perms, so its rights rest on the role. The new user's
// perms are what the user editor starts with: sale and stock on, the others absent and so off.
TEST(AuthPerms, OwnerRecordAndNewUserPerms) {
  EXPECT_EQ(show(Auth::ownerRecord()), show(Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}}));
  EXPECT_EQ(show(Auth::newUserPerms()), show(Map{{"sale", true}, {"stock", true}}));
}

TEST(AuthIds, NormalisedAndReserved) {
  struct Case {
    std::string typed;
    std::string normalised;
    bool reserved;
  };
  // Blanks, tabs and line ends are cut at both ends, and letters beyond ASCII are lowered too. A
  // blank inside stays. The reserved check takes the text as typed and compares the whole
  // normalised ID, so the owner's ID in mixed case is reserved, but not with a 2 added or a blank
  // inside.
  const std::vector<Case> cases = {
      {"ravi", "ravi", false},
      {"  Ravi.K \t", "ravi.k", false},
      {"ÉLAN", "élan", false},
      {"", "", false},
      {"   ", "", false},
      {"pellam", "pellam", true},
      {"  PeLLaM\n", "pellam", true},
      {"pel lam", "pel lam", false},
      {"pellam2", "pellam2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Auth::normalized(c.typed), c.normalised) << c.typed;
    EXPECT_EQ(Auth::isReservedName(c.typed), c.reserved) << c.typed;
  }
}

TEST(AuthIds, CharactersCountedNotBytes) {
  // In UTF-8 the five accented letters take 10 bytes and the six snowmen 18, so counting bytes
  // would fail here.
  EXPECT_EQ(Auth::characterCount("abcde"), 5);
  EXPECT_EQ(Auth::characterCount("äöüßé"), 5);
  EXPECT_EQ(Auth::characterCount("☃☃☃☃☃☃"), 6);
}

// ---- lock-out ---------------------------------------------------------------------

TEST(AuthLockout, Waits) {
  // Four wrong tries cost nothing. The fifth costs 30 seconds and each further one doubles that:
  // 480 at the ninth. The tenth would be 960 and is capped at 900. The row for 1000 makes sure
  // that the doubling does not overflow at large counts.
  const std::vector<std::pair<std::int64_t, std::int64_t>> table = {
      {0, 0}, {1, 0}, {4, 0}, {5, 30}, {6, 60}, {7, 120}, {8, 240}, {9, 480}, {10, 900}, {11, 900}, {15, 900}, {1000, 900},
  };
  for (const auto& [n, wait] : table) EXPECT_EQ(Auth::waitSeconds(n), wait) << n;
}

QDateTime at(const char* text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

TEST(AuthLockout, FailedRecordCountsOnAndSetsAFreshWait) {
  // The odd 250 milliseconds show that the wait is added to the exact time and that the stored
  // text keeps the fraction.
  const QDateTime now = at("2026-12-21T10:00:00.250");
  EXPECT_EQ(show(Auth::failedRecord(nullptr, now)), show(Map{{"n", 1}}));
  // A record without a count starts at 1, and its "until" is dropped, as one failure brings no
  // wait.
  EXPECT_EQ(show(Auth::failedRecord(Map{{"until", "x"}}, now)), show(Map{{"n", 1}}));
  EXPECT_EQ(show(Auth::failedRecord(Map{{"n", 3}}, now)), show(Map{{"n", 4}}));
  // The fifth failure brings the first wait: 10:00:00.250 plus 30 seconds.
  EXPECT_EQ(show(Auth::failedRecord(Map{{"n", 4}}, now)), show(Map{{"n", 5}, {"until", "2026-12-21T10:00:30.250"}}));
  // An earlier "until" is not kept.
  EXPECT_EQ(show(Auth::failedRecord(Map{{"n", 5}, {"until", "2026-12-21T09:00:30.000"}}, now)),
            show(Map{{"n", 6}, {"until", "2026-12-21T10:01:00.250"}}));
  // The thirteenth failure has reached the cap: 900 seconds, so 10:15:00.250.
  EXPECT_EQ(show(Auth::failedRecord(Map{{"n", 12}}, now)), show(Map{{"n", 13}, {"until", "2026-12-21T10:15:00.250"}}));
}

TEST(AuthLockout, Messages) {
  const QDateTime now = at("2026-12-21T10:00:00.000");
  struct Case {
    double secondsLeft;
    std::optional<std::string> message;
  };
  // Time left is cut to whole seconds first, so 120.9 counts as 120. From 120 up the message gives
  // minutes, rounded up: 121 is just over 2 and reads 3. Below that it gives seconds: 119.9 reads
  // 119. Less than one whole second gives no message, and neither does a time already past.
  const std::vector<Case> cases = {
      {900, "Too many wrong tries. Try again in 15 minutes."},
      {150, "Too many wrong tries. Try again in 3 minutes."},
      {121, "Too many wrong tries. Try again in 3 minutes."},
      {120.9, "Too many wrong tries. Try again in 2 minutes."},
      {120, "Too many wrong tries. Try again in 2 minutes."},
      {119.9, "Too many wrong tries. Try again in 119 seconds."},
      {119, "Too many wrong tries. Try again in 119 seconds."},
      {30, "Too many wrong tries. Try again in 30 seconds."},
      {1.5, "Too many wrong tries. Try again in 1 seconds."},
      {1, "Too many wrong tries. Try again in 1 seconds."},
      {0.4, std::nullopt},
      {0, std::nullopt},
      {-5, std::nullopt},
  };
  for (const Case& c : cases) {
    // The time passes through the record as text with milliseconds; without them 120.9 and 120
    // would be the same case.
    const QDateTime until = now.addMSecs(static_cast<qint64>(c.secondsLeft * 1000));
    const Value fails = Map{{"n", 5}, {"until", until.toString(Qt::ISODateWithMs).toStdString()}};
    EXPECT_EQ(Auth::lockedMessage(fails, now), c.message) << c.secondsLeft;
  }
}

// The count alone never locks: with seven failures on record, a missing "until", a text that is no
// date, a number or a thirteenth month all mean no wait.
TEST(AuthLockout, NoWaitWithoutAReadableUntil) {
  const QDateTime now = at("2026-12-21T10:00:00.000");
  EXPECT_EQ(Auth::lockedMessage(nullptr, now), std::nullopt);
  EXPECT_EQ(Auth::lockedMessage(Map{{"n", 7}}, now), std::nullopt);
  EXPECT_EQ(Auth::lockedMessage(Map{{"n", 7}, {"until", "soon"}}, now), std::nullopt);
  EXPECT_EQ(Auth::lockedMessage(Map{{"n", 7}, {"until", 12}}, now), std::nullopt);
  EXPECT_EQ(Auth::lockedMessage(Map{{"n", 7}, {"until", "2026-13-40T10:00:00"}}, now), std::nullopt);
  // Written without milliseconds, still read.
  EXPECT_EQ(Auth::lockedMessage(Map{{"n", 7}, {"until", "2026-12-21T10:00:45"}}, now),
            "Too many wrong tries. Try again in 45 seconds.");
}

}  // namespace
