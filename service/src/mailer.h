#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace service {

// Sends the code mails through the configured mail command (for example
// "/usr/sbin/sendmail -t -i"): the command is run without a shell and gets the
// whole message, its To: line naming the recipient, on its standard input. No
// text from a request ever becomes an argument of the command.
class Mailer : public QObject {
 public:
  Mailer(QString command, QString from, QObject* parent = nullptr);
  // Stops mail commands still running without calling their done.
  ~Mailer() override;

  bool isConfigured() const { return !program_.isEmpty(); }

  // Starts sending; done(true) once the command exited with status 0 within
  // 15 seconds (well inside the client's 25 s), done(false) otherwise (also when it cannot start). done runs once.
  void sendCode(const std::string& to, const std::string& code, std::function<void(bool)> done);

 private:
  QString message(const std::string& to, const std::string& code) const;

  QString program_;
  QStringList arguments_;
  QString from_;
};

}  // namespace service
