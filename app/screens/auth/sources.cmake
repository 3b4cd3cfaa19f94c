# The login and lock screens, the e-mail setup and the password reset.
zarnik_add_screen(QML LoginScreen.qml LockScreen.qml EmailSetupScreen.qml ForgotPasswordScreen.qml AuthPage.qml CodeField.qml
  SOURCES login_screen.cpp lock_screen.cpp email_setup_screen.cpp forgot_password_screen.cpp)
