#pragma once

// Shows Updater's offers in the update dialog (installed at App's start).
void installUpdateOffer();
