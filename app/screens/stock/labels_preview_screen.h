#pragma once

#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The label sheet in the PDF preview; its page holds the document it was
// given, so the state has only the way back.
class LabelsPreviewScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ScreenState::ScreenState;
};
