#pragma once

// The contract between App and the host's native services: channel names,
// registration keys, and each service's requests, arguments, replies and
// error codes. Both sides follow this header; requests go App -> host unless
// noted. Every request gets exactly one reply: a result, or an error with a
// code and a message; a request a service does not know gets "not_implemented".

namespace bridge::channels {

// File dialogs.
//  "save" {name, type (a MIME type)} -> the chosen path (text), or null when cancelled.
//  "open" {kind: "image" | "json", quality} -> {path, name}, or null when cancelled.
//  Error "window_not_found" when no visible window shows App.
inline constexpr char kFileDialogs[] = "zarnik/file_dialogs";

// Biometric prompt (App does not call it).
//  "supported" -> truth value: biometric or device authentication is there;
//  "kinds" -> list of texts: the enrolled biometric kinds;
//  "prompt" {reason} -> truth value, or error "not_available".
inline constexpr char kBiometric[] = "zarnik/biometric";

// Camera barcode scanner.
//  "start" {camera: "back", formats: "all", repeats: false} ->
//    {texture, width, height}, or error "no_camera" / "camera_error".
//  "torch" {} -> the torch state (truth value), or error "not_started"; "stop" {} -> null.
// Stream kScannerEvents: one event per frame with codes, {"codes": [{"text": text}, ...]};
//  the same codes twice in a row are sent once.
inline constexpr char kScanner[] = "zarnik/scanner";
inline constexpr char kScannerEvents[] = "zarnik/scanner/events";

// Printing and sharing of PDFs.
//  "capabilities" -> {print, share, raster} (truth values).
//  "raster" {job, pdf (bytes), pages (null = all), scale} -> null at once; then the
//    host calls kPrintingClient "page" {job, image (RGBA bytes), width, height} per page
//    and "rasterEnd" {job, error (null or text)}.
//  "print" {job, name, width, height, marginLeft, marginTop, marginRight, marginBottom}
//    -> null at once; the host calls kPrintingClient "layout" {job, width, height,
//    margins...} -> PDF bytes, then "printEnd" {job, printed, error (null or text)}.
//  "share" {pdf (bytes), name, x, y, w, h} -> the shared file's path, or error
//    "share_unavailable" / "write_failed" / "bad_name".
inline constexpr char kPrinting[] = "zarnik/printing";
// Served by App, called by the host.
inline constexpr char kPrintingClient[] = "zarnik/printing/client";

// Registration keys, in the order the host registers the services.
inline constexpr char kFileDialogsKey[] = "FileDialogs";
inline constexpr char kBiometricKey[] = "Biometric";
inline constexpr char kScannerKey[] = "Scanner";
inline constexpr char kPrintingKey[] = "Printing";

}  // namespace bridge::channels
