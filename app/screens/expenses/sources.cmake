# Expenses and general purchases: the list and its entry dialog.
zarnik_add_screen(QML ExpensesScreen.qml ExpenseDialog.qml SOURCES expenses_screen.cpp expense_entry.cpp)
