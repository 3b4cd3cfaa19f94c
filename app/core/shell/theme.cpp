#include "core/shell/theme.h"

#include <QtGlobal>

namespace {

// A tone of the seed's hue: the roles the shop does not set (text on
// surfaces, errors) come from here, as a seeded scheme would give them.
QColor seedTone(const QColor& seed, double lightness) {
  return QColor::fromHslF(seed.hslHueF(), seed.hslSaturationF() * 0.35, lightness);
}

// GUI tests turn page transitions off (ZARNIK_PAGE_TRANSITION_MS=0), so that
// they wait for screens, not for animations.
int pageTransitionMs(int standard) {
  bool isNumber = false;
  const int chosen = qEnvironmentVariableIntValue("ZARNIK_PAGE_TRANSITION_MS", &isNumber);
  return isNumber && chosen >= 0 ? chosen : standard;
}

}  // namespace

ThemeData buildTheme() {
  ThemeData theme;
  theme.seed = QColor(0x4C8C4A);
  theme.primary = QColor(0x0B2416);
  theme.onPrimary = Qt::white;
  theme.secondary = QColor(0x4C8C4A);
  theme.onSecondary = Qt::white;
  theme.secondaryContainer = QColor(0xE4F0D0);
  theme.onSecondaryContainer = QColor(0x1F4D2E);
  theme.tertiary = QColor(0xC6601F);
  theme.onTertiary = Qt::white;
  theme.surface = Qt::white;
  theme.onSurface = seedTone(theme.seed, 0.11);
  theme.surfaceContainerHighest = QColor(0xEAF2DC);
  theme.outline = QColor(0xA9BC97);
  theme.outlineVariant = QColor(0xDCE8C8);
  theme.background = QColor(0xF4F8EC);
  theme.muted = QColor(0x6B6558);
  theme.error = QColor(0xBA1A1A);
  theme.pageTransitionMs = pageTransitionMs(theme.pageTransitionMs);
  return theme;
}
