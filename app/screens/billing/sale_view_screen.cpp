#include "screens/billing/sale_view_screen.h"

void SaleViewScreenState::setSale(const QVariantMap& sale) {
  sale_ = sale;
  notify();
}
