#pragma once

// The names both sides of each native service agree on: channels, methods and
// argument keys. Requests go App -> host unless noted.

namespace bridge::channels {

// File dialogs.
//  "save" {name, type} -> the chosen path (text), or null when cancelled.
//  "open" {kind: "image" | "json", quality} -> {path, name}, or null when cancelled.
//  Error "window_not_found" when no visible window shows App.
inline constexpr char kFileDialogs[] = "zarnik/file_dialogs";

// Biometric prompt.
//  "isDeviceSupported" -> truth value; "getAvailableBiometrics" -> list of texts;
//  "authenticate" {reason} -> truth value, or error "NotAvailable".
inline constexpr char kBiometric[] = "zarnik/local_auth";

// Camera barcode scanner.
//  "start" {facing: "back", formats: "all", detection: "noDuplicates"} ->
//    {textureId, width, height}, or error "no_camera" / "camera_error".
//  "torch" {} -> the torch state (truth value); "stop" {} -> null.
// Stream kScannerEvents: each event {"barcodes": [{"rawValue": text}, ...]}.
inline constexpr char kScanner[] = "zarnik/scanner";
inline constexpr char kScannerEvents[] = "zarnik/scanner/events";

// Printing and sharing.
//  "capabilities" -> {canPrint, canShare, canRaster}.
//  "raster" {job, doc (bytes), pages (null = all), scale} -> null at once; then the
//    host calls kPrintingClient "page" {job, image (RGBA bytes), width, height} per page
//    and "rasterDone" {job, error (null or text)}.
//  "print" {job, name, width, height, marginLeft, marginTop, marginRight, marginBottom}
//    -> null at once; the host calls kPrintingClient "layout" {job, width, height,
//    margins...} -> PDF bytes, then "completed" {job, printed, error (null or text)}.
//  "share" {doc (bytes), name, x, y, w, h} -> null, or error "share_unavailable" /
//    "write_failed".
inline constexpr char kPrinting[] = "zarnik/printing";
// Served by App, called by the host.
inline constexpr char kPrintingClient[] = "zarnik/printing/client";

// Registration keys, in the order the host registers the services.
inline constexpr char kFileDialogsKey[] = "FileDialogs";
inline constexpr char kBiometricKey[] = "LocalAuth";
inline constexpr char kScannerKey[] = "BarcodeScanner";
inline constexpr char kPrintingKey[] = "Printing";

}  // namespace bridge::channels
