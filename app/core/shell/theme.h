/*
 * Carries the look of the screens as plain data and offers it to QML read-only. buildTheme() fills
 * a ThemeData, Theme takes it at construction, and the getters read from that copy. The properties
 * are CONSTANT and have no change signal, so a value altered later would not reach bindings. A new
 * role therefore needs a field, a value, a getter and a property.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The one light theme of every screen: colour roles generated from the seed
// #4C8C4A with the shop's own roles set over them, and the shapes and sizes.
struct ThemeData {
  // Only onSurface is computed from the seed; the other roles are set on their own in
  // buildTheme(), so a new seed leaves them as they are. That includes secondary, which merely has
  // the same value. Colours have no initialiser here, so a ThemeData not made by buildTheme()
  // holds invalid ones.
  QColor seed;
  // The two belong together: primary is a very dark green and onPrimary white, so changing one
  // means checking the contrast with the other. The same holds for the other pairs.
  QColor primary, onPrimary;
  QColor secondary, onSecondary;
  QColor secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary;
  // onSurface keeps the seed's hue, takes 35% of its saturation and a lightness of 0.11. For
  // #4C8C4A the saturation falls from about 0.31 to 0.11, which gives a nearly black green.
  QColor surface, onSurface, surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor background;
  QColor muted;
  QColor error;

  // These initialisers are the values in use: buildTheme() sets none of the sizes, and only
  // pageTransitionMs can be overridden from outside.
  qreal cardRadius = 20;
  qreal cardBorder = 1;
  qreal fieldRadius = 14;
  qreal fieldBorder = 1;
  qreal fieldFocusBorder = 1.6;
  qreal buttonMinWidth = 64;
  qreal buttonMinHeight = 48;
  qreal dialogRadius = 26;
  qreal sheetRadius = 28;
  qreal toastRadius = 14;
  qreal navigationBarHeight = 68;
  qreal titleSize = 18;
  // Milliseconds. ZARNIK_PAGE_TRANSITION_MS replaces it when it holds an integer of 0 or more;
  // "-5" or "abc" leaves 300.
  int pageTransitionMs = 300;
};

ThemeData buildTheme();

// The theme for QML, as `Theme`.
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor seed READ seed CONSTANT)
  Q_PROPERTY(QColor primary READ primary CONSTANT)
  Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
  Q_PROPERTY(QColor secondary READ secondary CONSTANT)
  Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
  Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
  Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer CONSTANT)
  Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
  Q_PROPERTY(QColor onTertiary READ onTertiary CONSTANT)
  Q_PROPERTY(QColor surface READ surface CONSTANT)
  Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
  Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)
  Q_PROPERTY(QColor outline READ outline CONSTANT)
  Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
  Q_PROPERTY(QColor background READ background CONSTANT)
  Q_PROPERTY(QColor muted READ muted CONSTANT)
  Q_PROPERTY(QColor error READ error CONSTANT)
  Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
  Q_PROPERTY(qreal cardBorder READ cardBorder CONSTANT)
  Q_PROPERTY(qreal fieldRadius READ fieldRadius CONSTANT)
  Q_PROPERTY(qreal fieldBorder READ fieldBorder CONSTANT)
  Q_PROPERTY(qreal fieldFocusBorder READ fieldFocusBorder CONSTANT)
  Q_PROPERTY(qreal buttonMinWidth READ buttonMinWidth CONSTANT)
  Q_PROPERTY(qreal buttonMinHeight READ buttonMinHeight CONSTANT)
  Q_PROPERTY(qreal dialogRadius READ dialogRadius CONSTANT)
  Q_PROPERTY(qreal sheetRadius READ sheetRadius CONSTANT)
  Q_PROPERTY(qreal toastRadius READ toastRadius CONSTANT)
  Q_PROPERTY(qreal navigationBarHeight READ navigationBarHeight CONSTANT)
  Q_PROPERTY(qreal titleSize READ titleSize CONSTANT)
  Q_PROPERTY(int pageTransitionMs READ pageTransitionMs CONSTANT)

 public:
  // Being default-constructible, Theme is created by the QML engine itself and needs no create()
  // as Shell and Startup do. The environment is read at this moment, so the variable must be set
  // before QML first uses Theme.
  explicit Theme(QObject* parent = nullptr) : QObject(parent), data_(buildTheme()) {}

  QColor seed() const { return data_.seed; }
  QColor primary() const { return data_.primary; }
  QColor onPrimary() const { return data_.onPrimary; }
  QColor secondary() const { return data_.secondary; }
  QColor onSecondary() const { return data_.onSecondary; }
  QColor secondaryContainer() const { return data_.secondaryContainer; }
  QColor onSecondaryContainer() const { return data_.onSecondaryContainer; }
  QColor tertiary() const { return data_.tertiary; }
  QColor onTertiary() const { return data_.onTertiary; }
  QColor surface() const { return data_.surface; }
  QColor onSurface() const { return data_.onSurface; }
  QColor surfaceContainerHighest() const { return data_.surfaceContainerHighest; }
  QColor outline() const { return data_.outline; }
  QColor outlineVariant() const { return data_.outlineVariant; }
  QColor background() const { return data_.background; }
  QColor muted() const { return data_.muted; }
  QColor error() const { return data_.error; }
  qreal cardRadius() const { return data_.cardRadius; }
  qreal cardBorder() const { return data_.cardBorder; }
  qreal fieldRadius() const { return data_.fieldRadius; }
  qreal fieldBorder() const { return data_.fieldBorder; }
  qreal fieldFocusBorder() const { return data_.fieldFocusBorder; }
  qreal buttonMinWidth() const { return data_.buttonMinWidth; }
  qreal buttonMinHeight() const { return data_.buttonMinHeight; }
  qreal dialogRadius() const { return data_.dialogRadius; }
  qreal sheetRadius() const { return data_.sheetRadius; }
  qreal toastRadius() const { return data_.toastRadius; }
  qreal navigationBarHeight() const { return data_.navigationBarHeight; }
  qreal titleSize() const { return data_.titleSize; }
  int pageTransitionMs() const { return data_.pageTransitionMs; }

 private:
  // Written by the constructor alone, which is what lets the properties be CONSTANT.
  ThemeData data_;
};
