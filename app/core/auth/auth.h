#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// Who is using the program: the current user, the built-in owner account, the
// users of the store "users", roles and permission keys, the two stored
// password hash forms, logging in with its lock-out, and unlocking. A module
// of statics; everything runs on the one event loop.
//
// Operations that return a message return a text for the person at the
// counter, or none on success. Database errors are not caught here and reach
// the caller. Nothing here logs a password or a hash.
class Auth {
 public:
  Auth() = delete;

  // ---- the current user and the owner ----------------------------------------

  // A users record with its key as "id", the owner record, or null while
  // nobody is logged in. Only ever replaced as a whole.
  static korvan::Value currentUser;

  // The owner's user ID; it can never be given to a users record.
  static constexpr std::string_view ownerId = "pellam";
  // {"id": -1, "username": "pellam", "name": "Pellam", "role": "super"}; never stored.
  static korvan::Value ownerRecord();

  // The owner's first password, until the owner sets one: a salt and the user
  // hash of that password with it (64 lower-case hexadecimal characters).
  // Both come from the build (ZARNIK_DEFAULT_OWNER_SALT and _HASH); while
  // either is empty, no password passes. Tests set their own.
  static std::string defaultOwnerSalt;
  static std::string defaultOwnerHash;

  // ---- roles and permissions ---------------------------------------------------

  struct Permission {
    std::string_view key;
    std::string_view label;
  };
  // The permission keys in the user editor's order, with its labels.
  static const std::vector<Permission>& permissions();
  // What a new user starts with: {"sale": true, "stock": true}.
  static korvan::Value newUserPerms();

  // The current user's "role" is "super".
  static bool isSuper();
  // isSuper, or the current user's "role" is "admin".
  static bool isAdmin();
  // True for an admin or the owner; otherwise only when the current user's
  // "perms" holds the truth value true under key. False when nobody is logged in.
  static bool can(std::string_view key);
  // Whether the current user may open user (a users record with "id") in the editor.
  static bool canManage(const korvan::Value& user);
  // The current user's "name" when present (even empty), else its "username",
  // else the empty text.
  static std::string name();

  // ---- user IDs and e-mail addresses --------------------------------------------

  // Trimmed and lower-cased, as user IDs and e-mail addresses are stored and compared.
  static std::string normalized(std::string_view text);
  // The normalised text is the owner's user ID.
  static bool isReservedName(std::string_view text);

  // The owner's settings "ownerEmail", or the current user's "email"; the
  // empty text when nobody is logged in or there is none.
  static std::string myEmail();
  // Stores the normalised address as the owner's setting, or in the current
  // user's record (which then becomes the current user). Nothing when nobody
  // is logged in.
  static QCoro::Task<> setMyEmail(std::string email);
  // Where a password-reset code for the user ID goes: the owner's setting, or
  // the "email" of the first active users record with that "username"; none
  // when there is no such address.
  static QCoro::Task<std::optional<std::string>> emailFor(std::string userId);
  // Reads the current user's record again (after remote changes came in); the
  // owner, or a record that is gone, stays as it is.
  static QCoro::Task<> refresh();

  // ---- changes of users and passwords ---------------------------------------------

  // Creates or updates a users record from the editor's map (with "id" when
  // the record exists). user keeps its normalised "username" and, when a
  // password is given, its new "salt" and "hash", even when a message is
  // returned later. The check that the username is free and the write are
  // one transaction, so two quick saves of one new user make one record.
  static QCoro::Task<std::optional<std::string>> saveUser(korvan::Value& user, std::string password);
  // Sets a new password once an e-mail code was checked, for the owner or a
  // users record (a disabled one too), and ends any lock-out.
  static QCoro::Task<std::optional<std::string>> resetPassword(std::string userId, std::string newPassword);
  // The owner's own password change; refuses the first password.
  static QCoro::Task<std::optional<std::string>> changeOwnerPassword(std::string current, std::string newPassword);
  // The owner no longer uses the first password.
  static bool ownerPasswordChanged();

  // ---- login and unlock -----------------------------------------------------------

  // Makes the user the current user, or says why not. Wrong passwords count
  // towards the lock-out on this device; while a wait runs nothing is checked
  // or counted.
  static QCoro::Task<std::optional<std::string>> login(std::string userId, std::string password);
  // Checks the current user's password on the lock screen, with the same
  // lock-out as login.
  static QCoro::Task<std::optional<std::string>> unlock(std::string password);

  // ---- hash forms (stored data, read and written by other devices too) --------

  // Lower-case hex SHA-256 of the UTF-8 bytes of salt + "::" + password.
  static std::string hash(std::string_view password, std::string_view salt);
  // "v2:" + base64url (padded) of d, where d = SHA-256(salt + "::" + password)
  // followed by 20,000 rounds of d = SHA-256(d + salt).
  static std::string strongHash(std::string_view password, std::string_view salt);
  // 16 bytes from the system's secure random generator, base64url, padded (24 characters).
  static std::string newSalt();
  // Whether a stored text equals the expected one, in time that does not
  // depend on where they differ. An empty stored text never matches.
  static bool sameHash(std::string_view stored, std::string_view computed);
  // Whether password passes a users record: its "salt" and "hash" are
  // non-empty texts and the user hash matches. A missing salt or hash never matches.
  static bool userPasswordOk(const korvan::Value& user, std::string_view password);
  // The owner password check against a settings map: the strong hash with
  // "ownerSalt" when "ownerHash" is a non-empty text, else the first password.
  static bool ownerPasswordOk(const korvan::Value& settings, std::string_view password);
  // "ownerHash" when it is a non-empty text, else defaultOwnerHash.
  static std::string ownerHashNow(const korvan::Value& settings);
  // The number of characters (code points) of a UTF-8 text.
  static std::int64_t characterCount(std::string_view text);

  // ---- lock-out ---------------------------------------------------------------------

  // Seconds to wait after the n-th wrong password in a row: none up to 4,
  // then 30 × 2^(n - 5), held within 30 and 900.
  static std::int64_t waitSeconds(std::int64_t n);
  // The record "loginFails" after one more wrong password at now: {"n"}, and
  // "until" (a local time stamp without zone) when a wait applies.
  static korvan::Value failedRecord(const korvan::Value& previous, const QDateTime& now);
  // The lock-out message while the record's wait runs at now; none when
  // there is no record, no readable "until", or the wait has passed.
  static std::optional<std::string> lockedMessage(const korvan::Value& fails, const QDateTime& now);

 private:
  // The owner password check against the settings in use.
  static bool ownerOk(std::string_view password);
  // The owner's hash in use: "ownerHash" when set, else the first password's.
  static std::string ownerNow();
  // Counts one wrong password in "loginFails" and sets its wait.
  static QCoro::Task<> failed();
  // The lock-out message while this device's wait runs, else none.
  static QCoro::Task<std::optional<std::string>> lockedMsg();
};
