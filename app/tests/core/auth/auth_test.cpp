// Auth against a shop database on a disk in memory: users, passwords, e-mail
// addresses, login with its lock-out, and unlock.

#include "core/auth/auth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include <qcoro/qcorotimer.h>

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "support/db_fixture.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Transaction;
using korvan::Value;
using Message = std::optional<std::string>;

// SetUp hashes this into the default owner hash, so a test can log in as the owner, whose id is
// "pellam", without storing any record first.
const std::string firstOwnerPassword = "first-pass";
// The text for a try made in the same second as the fifth wrong one, when the whole wait is still
// ahead.
const std::string lockedFor30 = "Too many wrong tries. Try again in 30 seconds.";

// Gives each test known owner credentials, nobody logged in, and a clock that moves only through
// later(). The owner defaults and the current user are statics of Auth, shared by every test in
// the process, so SetUp sets them and TearDown puts the defaults back.
class AuthDb : public DbFixture {
 public:
  void SetUp() override {
    DbFixture::SetUp();
    // The old pair has to be kept before the two lines below overwrite it; taken later, TearDown
    // would restore the test's own values.
    saved_ = {Auth::defaultOwnerSalt, Auth::defaultOwnerHash};
    Auth::defaultOwnerSalt = "test-owner-salt";
    Auth::defaultOwnerHash = Auth::hash(firstOwnerPassword, "test-owner-salt");
    Auth::currentUser = nullptr;
    now = QDateTime(QDate(2026, 12, 21), QTime(10, 0));
    // The lambda reads the member at each call, so later() moves the time Auth sees without
    // setting the clock again.
    Clock::set([this] { return now; });
  }
  void TearDown() override {
    Auth::currentUser = nullptr;
    std::tie(Auth::defaultOwnerSalt, Auth::defaultOwnerHash) = saved_;
    DbFixture::TearDown();
  }

  void later(int seconds) { now = now.addSecs(seconds); }

  // What a user editor hands to saveUser: no salt, hash or id, since those are added while saving.
  // NewUserKeysAndEditsUnderItsOwnId checks the key order of the stored record, so the order here
  // matters.
  static Value editorMap(std::string_view username, std::string_view role = "staff") {
    return Map{{"role", role}, {"active", true}, {"perms", Auth::newUserPerms()}, {"name", "Name"},
               {"username", username}};
  }
  // A new user saved through the editor's path; gives its key.
  static std::int64_t addUser(std::string_view username, const std::string& password, std::string_view role = "staff") {
    Value user = editorMap(username, role);
    EXPECT_EQ(run(Auth::saveUser(user, password)), std::nullopt) << username;
    // The record is stored under the normalized name, so the lookup must use that form too: "
    // Ravi.K " is found as "ravi.k".
    return userNamed(Auth::normalized(username))["id"].asInt();
  }
  static List users() { return run(Db::all(Db::users)); }
  // Scans all users and gives a null Value when none has the name. The name is compared as it
  // stands, so callers pass the stored form.
  static Value userNamed(const std::string& username) {
    for (const Value& user : users()) {
      if (user["username"].textOr("") == username) return user;
    }
    return Value();
  }
  // Writes straight to the store and leaves Auth::currentUser as it was, much as a change from
  // another device would. The unlock tests depend on that gap.
  static void disable(std::int64_t id) {
    Value user = run(Db::get(Db::users, id));
    user.set("active", false);
    run(Db::save(Db::users, user));
  }
  // One record under one key holds the count for all users. It is null when no wrong try is being
  // counted.
  static Value fails() { return stored(Db::meta, Value("loginFails")); }
  // Replaces the whole record, so a test can start in the middle of a count or a lock-out without
  // making the wrong tries.
  static void setFails(const Value& record) { run(Db::meta.record(Value("loginFails")).put(*Db::db, record)); }
  static Message login(const std::string& id, const std::string& password) { return run(Auth::login(id, password)); }
  static Message unlock(const std::string& password) { return run(Auth::unlock(password)); }

  QDateTime now;

 private:
  std::pair<std::string, std::string> saved_;
};

// ---- login and lock-out --------------------------------------------------------------

TEST_F(AuthDb, FiveWrongPasswordsStartAWaitThatRefusesEvenTheRightOne) {
  addUser("ravi", "ravi-pass");
  // The first four wrong tries only raise "n"; no "until" is stored yet, so nothing is refused.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(login("ravi", "nope"), "Wrong password") << i;
  EXPECT_EQ(show(fails()), show(Map{{"n", 4}}));

  EXPECT_EQ(login("ravi", "nope"), "Wrong password");
  // The fifth adds the end of the wait: 10:00:00 plus 30 seconds.
  EXPECT_EQ(show(fails()), show(Map{{"n", 5}, {"until", "2026-12-21T10:00:30.000"}}));

  later(1);
  // The wait is checked before the user or the password is looked at. One second on, 29 of the 30
  // are left, and the right password, an unknown name and the owner all get the same text while
  // "n" stays 5.
  EXPECT_EQ(login("ravi", "ravi-pass"), "Too many wrong tries. Try again in 29 seconds.");
  EXPECT_EQ(login("nobody", "x"), "Too many wrong tries. Try again in 29 seconds.") << "not even reached";
  EXPECT_EQ(login("pellam", firstOwnerPassword), "Too many wrong tries. Try again in 29 seconds.");
  EXPECT_EQ(fails()["n"].asInt(), 5);
  EXPECT_TRUE(Auth::currentUser.isNull());

  // The clock is now at 10:00:31, past the end of the wait, so the password is checked again. The
  // sixth wrong try doubles the wait to 60 seconds, which ends at 10:01:31.
  later(30);
  EXPECT_EQ(login("ravi", "nope"), "Wrong password");
  EXPECT_EQ(show(fails()), show(Map{{"n", 6}, {"until", "2026-12-21T10:01:31.000"}}));
  EXPECT_EQ(login("ravi", "ravi-pass"), "Too many wrong tries. Try again in 60 seconds.");

  // Brings the clock to exactly 10:01:31, the stored "until". The login goes through, so the end
  // of the wait is no longer part of it.
  later(60);
  EXPECT_EQ(login("  RAVI ", "ravi-pass"), std::nullopt);
  // A success removes the whole record, so the next wrong try starts again from one with no wait.
  EXPECT_TRUE(fails().isNull());
  EXPECT_EQ(Auth::currentUser["username"].textOr(""), "ravi");
  EXPECT_TRUE(Auth::currentUser["id"].isInt());
  EXPECT_EQ(Db::userName(), "Name");
}

TEST_F(AuthDb, UnknownAndDisabledUsersAreNotCounted) {
  const std::int64_t id = addUser("ravi", "ravi-pass");
  disable(id);
  // Eighteen tries are far more than the five that start a wait. Had any kind been counted, the
  // text would change to the waiting one within the loop. A disabled user gets the same answer for
  // a right and a wrong password.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(login("nobody", "x"), "User not found");
    EXPECT_EQ(login("ravi", "ravi-pass"), "This user is disabled");
    EXPECT_EQ(login("ravi", "wrong"), "This user is disabled");
  }
  EXPECT_TRUE(fails().isNull());
  EXPECT_TRUE(Auth::currentUser.isNull());
}

TEST_F(AuthDb, OwnerLogsInWithItsIdInAnyCase) {
  // The id is trimmed and its case ignored, but the password is taken as typed. This try counts as
  // wrong, which gives the success below a count to clear.
  EXPECT_EQ(login("  PeLLaM ", " " + firstOwnerPassword + " "), "Wrong password") << "spaces are part of the password";
  EXPECT_EQ(login("  PeLLaM ", firstOwnerPassword), std::nullopt);
  EXPECT_EQ(show(Auth::currentUser), show(Auth::ownerRecord()));
  EXPECT_TRUE(fails().isNull()) << "the success ends the count";
}

TEST_F(AuthDb, AUsersRecordWithoutSaltIsRefusedAndCounted) {
  // Saved past saveUser, which would add a salt. The record has no "active" key either, yet the
  // answer is about the password, so a missing flag does not count as disabled.
  const Value record = Map{{"role", "staff"}, {"username", "old"}, {"hash", Auth::hash("pw", "")}};
  run(Db::save(Db::users, record));
  EXPECT_EQ(login("old", "pw"), "Wrong password");
  EXPECT_EQ(fails()["n"].asInt(), 1);
}

TEST_F(AuthDb, LockScreenAndLoginShareOneCounter) {
  addUser("ravi", "ravi-pass");
  addUser("meena", "meena-pass");
  ASSERT_EQ(login("ravi", "ravi-pass"), std::nullopt);
  // Two wrong logins under different names and two wrong unlocks make four. The blank after
  // "ravi-pass" is enough to make it wrong.
  EXPECT_EQ(login("meena", "x"), "Wrong password");
  EXPECT_EQ(login("pellam", "x"), "Wrong password");
  EXPECT_EQ(unlock("x"), "Wrong password");
  EXPECT_EQ(unlock("ravi-pass "), "Wrong password");
  EXPECT_EQ(show(fails()), show(Map{{"n", 4}}));
  EXPECT_EQ(unlock("y"), "Wrong password");
  EXPECT_EQ(fails()["n"].asInt(), 5);
  // The fifth wrong try came from the lock screen, but the wait holds for both ways in and for a
  // user who never typed a wrong password.
  EXPECT_EQ(unlock("ravi-pass"), lockedFor30);
  EXPECT_EQ(login("meena", "meena-pass"), lockedFor30);

  later(30);
  EXPECT_EQ(unlock("ravi-pass"), std::nullopt);
  EXPECT_TRUE(fails().isNull());

  // A success by any user resets the count for all.
  EXPECT_EQ(unlock("x"), "Wrong password");
  EXPECT_EQ(login("meena", "meena-pass"), std::nullopt);
  EXPECT_TRUE(fails().isNull());
}

TEST_F(AuthDb, UnlockWithNobodyLoggedInTouchesNothing) {
  // Starting from two instead of no record shows both possible changes: a counted try would give
  // three, and a success would remove the record.
  setFails(Map{{"n", 2}});
  EXPECT_EQ(unlock("anything"), "Please log in again");
  EXPECT_EQ(show(fails()), show(Map{{"n", 2}}));
}

TEST_F(AuthDb, UnlockUsesTheUserAsLastBroughtIn) {
  const std::int64_t id = addUser("ravi", "old-pass");
  ASSERT_EQ(login("ravi", "old-pass"), std::nullopt);

  // Another device changes the password: it counts once refresh brought it in.
  Value changed = run(Db::get(Db::users, id));
  changed.set("salt", "s2");
  changed.set("hash", Auth::hash("new-pass", "s2"));
  run(Db::save(Db::users, changed));
  // Unlock compares with the record held in Auth::currentUser since login, not with the one in the
  // database, so the old password still opens the screen until refresh.
  EXPECT_EQ(unlock("new-pass"), "Wrong password");
  EXPECT_EQ(unlock("old-pass"), std::nullopt);
  run(Auth::refresh());
  EXPECT_EQ(unlock("old-pass"), "Wrong password");
  EXPECT_EQ(unlock("new-pass"), std::nullopt);

  disable(id);
  EXPECT_EQ(unlock("new-pass"), std::nullopt) << "not refreshed yet";
  run(Auth::refresh());
  // After refresh the disabled flag is seen before the password is checked. Both calls get the
  // same text and neither is counted, so the record cleared by the last success stays null.
  EXPECT_EQ(unlock("new-pass"), "This user is disabled");
  EXPECT_EQ(unlock("x"), "This user is disabled");
  EXPECT_TRUE(fails().isNull());
}

TEST_F(AuthDb, OwnerUnlocksWithTheOwnerPassword) {
  ASSERT_EQ(login("pellam", firstOwnerPassword), std::nullopt);
  EXPECT_EQ(unlock("x"), "Wrong password");
  EXPECT_EQ(unlock(firstOwnerPassword), std::nullopt);
  EXPECT_TRUE(fails().isNull());
  // The owner has no record among the users here, so refresh must keep the owner's built-in record
  // and not end the login.
  run(Auth::refresh());
  EXPECT_EQ(show(Auth::currentUser), show(Auth::ownerRecord()));
}

// ---- saving users ---------------------------------------------------------------------------

TEST_F(AuthDb, SaveUserRefusals) {
  // Stored as "ravi.k", the name that the "RAVI.k" case below runs into.
  addUser("  Ravi.K ", "pw");
  EXPECT_EQ(users().size(), 1u);
  EXPECT_EQ(users()[0]["username"].textOr(""), "ravi.k");

  // One refused save: the name and password as typed, and the text expected back.
  struct Case {
    const char* username;
    std::string password;
    Message message;
  };
  const std::vector<Case> cases = {
      {"", "pw", "Enter a username"},
      {"   ", "pw", "Enter a username"},
      {"pellam", "pw", "This name cannot be used"},
      {" PELLAM\t", "pw", "This name cannot be used"},
      {"RAVI.k", "pw", "This username already exists"},
      {"meena", "", "Enter a password"},
  };
  // Names are compared after trimming, tabs included, and lowering the case. The last case has a
  // free name and fails only because a new user needs a password.
  for (const Case& c : cases) {
    Value user = editorMap(c.username);
    EXPECT_EQ(run(Auth::saveUser(user, c.password)), c.message) << c.username;
  }
  EXPECT_EQ(users().size(), 1u);
}

TEST_F(AuthDb, NewUserKeysAndEditsUnderItsOwnId) {
  // saveUser works on the caller's own Value, so the normalized name can be read back from it
  // after the call.
  Value user = editorMap(" Meena ");
  ASSERT_EQ(run(Auth::saveUser(user, "meena-pass")), std::nullopt);
  EXPECT_EQ(user["username"].textOr(""), "meena") << "the caller's map keeps the changes";
  Value stored = userNamed("meena");
  std::vector<std::string> keys;
  for (const Map::Entry& entry : stored.asMap()) keys.emplace_back(entry.name());
  // The editor's keys keep their order, then come the salt and hash added by saveUser, and the id
  // last.
  EXPECT_EQ(keys, (std::vector<std::string>{"role", "active", "perms", "name", "username", "salt", "hash", "id"}));
  EXPECT_EQ(stored["salt"].asText().size(), 24u);
  EXPECT_TRUE(Auth::userPasswordOk(stored, "meena-pass"));

  // Saved again under its own id with an empty password: salt and hash stay.
  stored.set("name", "Meena S");
  // This normalizes to the name already stored, yet it is no duplicate, because the record carries
  // the id of the user who holds that name.
  stored.set("username", "MEENA");
  ASSERT_EQ(run(Auth::saveUser(stored, "")), std::nullopt);
  const Value again = userNamed("meena");
  EXPECT_EQ(again["name"].textOr(""), "Meena S");
  // The two fallbacks differ on purpose: if the key were missing on both sides, "" against "-"
  // would fail instead of passing as equal.
  EXPECT_EQ(again["salt"].textOr(""), stored["salt"].textOr("-"));
  EXPECT_EQ(again["hash"].textOr(""), stored["hash"].textOr("-"));
  EXPECT_EQ(users().size(), 1u);

  // A new password draws a new salt.
  ASSERT_EQ(run(Auth::saveUser(stored, "other-pass")), std::nullopt);
  const Value renewed = userNamed("meena");
  EXPECT_NE(renewed["salt"].textOr(""), again["salt"].textOr(""));
  EXPECT_TRUE(Auth::userPasswordOk(renewed, "other-pass"));
  EXPECT_FALSE(Auth::userPasswordOk(renewed, "meena-pass"));
}

TEST_F(AuthDb, SavingYourselfReplacesTheCurrentUser) {
  addUser("ravi", "ravi-pass");
  ASSERT_EQ(login("ravi", "ravi-pass"), std::nullopt);
  // The edit is made on a clone, so the new name can reach Auth::name() only through the save.
  Value self = Db::cloneMap(Auth::currentUser);
  self.set("name", "Ravi Kumar");
  ASSERT_EQ(run(Auth::saveUser(self, "")), std::nullopt);
  EXPECT_EQ(Auth::name(), "Ravi Kumar");
  EXPECT_TRUE(Auth::currentUser["id"].sameAs(self["id"]));

  // Saving somebody else leaves the current user alone.
  const Value before = Auth::currentUser;
  addUser("meena", "meena-pass");
  EXPECT_EQ(show(Auth::currentUser), show(before));
}

TEST_F(AuthDb, TwoQuickSavesOfOneNewUserMakeOneRecord) {
  // A running transaction holds the others back, as a slow commit would, so
  // both saves are under way before either has written.
  bool released = false;
  QCoro::Task<> holder = Db::db->transaction([&released](Transaction&) -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    released = true;
  });
  // saveUser writes into these two values, so they must outlive the tasks that use them.
  Value first = editorMap("ravi");
  Value second = editorMap("Ravi ");
  // A QCoro task starts running when it is called, so both saves are already waiting behind the
  // holder here. A check for the name made outside the writing transaction would find no "ravi" in
  // either.
  QCoro::Task<Message> a = Auth::saveUser(first, "ravi-pass");
  QCoro::Task<Message> b = Auth::saveUser(second, "ravi-pass");
  run(std::move(holder));
  ASSERT_TRUE(released);
  EXPECT_EQ(run(std::move(a)), std::nullopt);
  // The second save gets its turn after the first has written, and "Ravi " normalizes to the name
  // now taken.
  EXPECT_EQ(run(std::move(b)), "This username already exists");
  EXPECT_EQ(users().size(), 1u);
}

// ---- passwords -------------------------------------------------------------------------------

TEST_F(AuthDb, ResetPassword) {
  const std::int64_t id = addUser("ravi", "ravi-pass");
  disable(id);
  // A lock-out that would last until 10:05, while the clock stands at 10:00, so only the reset can
  // end it.
  setFails(Map{{"n", 7}, {"until", "2026-12-21T10:05:00.000"}});
  const Value before = run(Db::get(Db::users, id));

  EXPECT_EQ(run(Auth::resetPassword("ravi", "12345")), "New password must have at least 6 characters");
  // Five characters but ten bytes in UTF-8: the length is counted in characters. The snowman in
  // the accepted password below is the sixth.
  EXPECT_EQ(run(Auth::resetPassword("ravi", "äöüßé")), "New password must have at least 6 characters");
  EXPECT_EQ(run(Auth::resetPassword("nobody", "123456")), "User not found");
  // None of the refusals may touch the user or the count.
  EXPECT_EQ(show(run(Db::get(Db::users, id))), show(before));
  EXPECT_EQ(fails()["n"].asInt(), 7);

  EXPECT_EQ(run(Auth::resetPassword(" RAVI ", "äöüßé☃")), std::nullopt);
  const Value after = run(Db::get(Db::users, id));
  EXPECT_NE(after["salt"].textOr(""), before["salt"].textOr(""));
  EXPECT_TRUE(Auth::userPasswordOk(after, "äöüßé☃"));
  EXPECT_FALSE(after["active"].boolOr(true)) << "still disabled";
  EXPECT_TRUE(fails().isNull()) << "the lock-out ends";

  // The owner's reset goes to the settings as a strong hash; the first password may come back.
  EXPECT_EQ(run(Auth::resetPassword("Pellam", firstOwnerPassword)), std::nullopt);
  const std::string salt = Db::settings["ownerSalt"].textOr("");
  EXPECT_EQ(salt.size(), 24u);
  // SetUp made the default with Auth::hash, while a reset stores Auth::strongHash. The two differ
  // even for the same password, and login has to accept both forms.
  EXPECT_EQ(Db::settings["ownerHash"].textOr(""), Auth::strongHash(firstOwnerPassword, salt));
  EXPECT_TRUE(Auth::ownerPasswordChanged()) << "the stored form differs from the first one";
  EXPECT_EQ(login("pellam", firstOwnerPassword), std::nullopt);
}

TEST_F(AuthDb, ChangeOwnerPassword) {
  // An admin is refused even with the right owner password; the role alone is not enough.
  addUser("boss", "boss-pass", "admin");
  ASSERT_EQ(login("boss", "boss-pass"), std::nullopt);
  EXPECT_EQ(run(Auth::changeOwnerPassword(firstOwnerPassword, "brand-new")), "Only the owner can do this");

  ASSERT_EQ(login("pellam", firstOwnerPassword), std::nullopt);
  // Put there to show that a successful change removes this record.
  run(Db::meta.record(Value("bio")).put(*Db::db, Value(Map{{"on", true}})));
  EXPECT_FALSE(Auth::ownerPasswordChanged());
  // Each of these three calls breaks one rule and keeps the others: a wrong current password, a
  // new one of five characters, and a new one equal to the current.
  EXPECT_EQ(run(Auth::changeOwnerPassword("wrong", "brand-new")), "Current password is wrong");
  EXPECT_TRUE(fails().isNull()) << "not counted as a wrong login";
  EXPECT_EQ(run(Auth::changeOwnerPassword(firstOwnerPassword, "short")),
            "New password must have at least 6 characters");
  EXPECT_EQ(run(Auth::changeOwnerPassword(firstOwnerPassword, firstOwnerPassword)), "Choose a different password");
  // No refused call has written a hash, so the default one still counts.
  EXPECT_FALSE(Db::settings["ownerHash"].isText());

  EXPECT_EQ(run(Auth::changeOwnerPassword(firstOwnerPassword, "brand-new")), std::nullopt);
  EXPECT_TRUE(Auth::ownerPasswordChanged());
  EXPECT_TRUE(stored(Db::meta, Value("bio")).isNull());
  EXPECT_EQ(Db::settings["ownerHash"].textOr("").substr(0, 3), "v2:");
  // Stored in the database too, not only in memory.
  const Value saved = stored(Db::meta, Value("settings"));
  EXPECT_EQ(saved["ownerHash"].textOr(""), Db::settings["ownerHash"].textOr("-"));
  EXPECT_EQ(saved["ownerSalt"].textOr(""), Db::settings["ownerSalt"].textOr("-"));

  EXPECT_EQ(login("pellam", firstOwnerPassword), "Wrong password");
  EXPECT_EQ(login("pellam", "brand-new"), std::nullopt);
  // This change is checked against the hash in the settings instead of the default, and the lock
  // screen follows it without a refresh or a new login.
  EXPECT_EQ(run(Auth::changeOwnerPassword("brand-new", "newer-still")), std::nullopt);
  EXPECT_EQ(unlock("brand-new"), "Wrong password");
  EXPECT_EQ(unlock("newer-still"), std::nullopt);
}

// ---- e-mail addresses ---------------------------------------------------------------------------

TEST_F(AuthDb, EmailAddresses) {
  const std::int64_t ravi = addUser("ravi", "ravi-pass");
  const std::int64_t meena = addUser("meena", "meena-pass");
  addUser("nomail", "nomail-pass");

  run(Auth::setMyEmail("x@example.com"));
  EXPECT_EQ(Auth::myEmail(), "") << "nobody is logged in";
  EXPECT_TRUE(Db::settings["ownerEmail"].isNull());

  ASSERT_EQ(login("pellam", firstOwnerPassword), std::nullopt);
  run(Auth::setMyEmail("  Owner@Example.COM "));
  EXPECT_EQ(Auth::myEmail(), "owner@example.com");
  EXPECT_EQ(stored(Db::meta, Value("settings"))["ownerEmail"].textOr(""), "owner@example.com");

  // The address belongs to whoever is logged in: the owner's is kept in the settings and a user's
  // in the user's own record, so ravi starts with none.
  ASSERT_EQ(login("ravi", "ravi-pass"), std::nullopt);
  EXPECT_EQ(Auth::myEmail(), "");
  run(Auth::setMyEmail(" Ravi@Example.com"));
  EXPECT_EQ(Auth::myEmail(), "ravi@example.com");
  EXPECT_EQ(run(Db::get(Db::users, ravi))["email"].textOr(""), "ravi@example.com");
  // Saving the address must leave the salt and hash of the record as they were.
  EXPECT_TRUE(Auth::userPasswordOk(run(Db::get(Db::users, ravi)), "ravi-pass"));

  ASSERT_EQ(login("meena", "meena-pass"), std::nullopt);
  run(Auth::setMyEmail("meena@example.com"));
  disable(meena);

  // The id as somebody would type it, and the address expected for it.
  struct Case {
    const char* id;
    std::optional<std::string> email;
  };
  const std::vector<Case> cases = {
      {" PELLAM ", "owner@example.com"}, {"Ravi", "ravi@example.com"}, {"meena", std::nullopt},
      {"nomail", std::nullopt},         {"nobody", std::nullopt},
  };
  // A disabled user who has an address, a user without one and an unknown name all give nullopt,
  // so the caller cannot tell them apart.
  for (const Case& c : cases) EXPECT_EQ(run(Auth::emailFor(c.id)), c.email) << c.id;
}

}  // namespace
