// The web app the shop deploys in its own Sheet: it keeps the readable tabs
// and the whole document, and hands the document back to a restore.
#include "core/backup/backup.h"

// Returns the script for the shop to paste into its Sheet's Apps Script editor. Its field names
// must match both sides: toSheet sends "secret", "tables" and "raw", and the replies' "ok",
// "error" and "raw" are read in backup.cpp.
QString Backup::scriptText() {
  // A Sheets cell holds at most 50,000 characters, so doPost cuts the document into pieces of
  // 40,000, one per row: 90,000 characters fill three rows, the last with 10,000. The "@" format
  // is set before the values so that a piece stays text and is not read as a number or a formula;
  // doGet joins the rows in order.
  return QStringLiteral(R"js(// Tillora backup script. Keep SECRET the same as the "Secret" box in the app.
const SECRET = "YOUR_SECRET_HERE";

function doPost(e) {
  const body = JSON.parse(e.postData.contents);
  if (body.secret !== SECRET) return out({ok: false, error: "Wrong secret"});
  const book = SpreadsheetApp.getActiveSpreadsheet();
  const tables = body.tables || {};
  for (const name in tables) {
    const rows = tables[name];
    const sheet = book.getSheetByName(name) || book.insertSheet(name);
    sheet.clearContents();
    if (rows.length > 0 && rows[0].length > 0) {
      sheet.getRange(1, 1, rows.length, rows[0].length).setValues(rows);
    }
  }
  const backup = book.getSheetByName("_backup") || book.insertSheet("_backup");
  backup.clear();
  const raw = body.raw || "";
  const pieces = [];
  for (let at = 0; at < raw.length; at += 40000) pieces.push([raw.substring(at, at + 40000)]);
  if (pieces.length > 0) {
    const range = backup.getRange(1, 1, pieces.length, 1);
    range.setNumberFormat("@");
    range.setValues(pieces);
  }
  return out({ok: true, at: new Date().toISOString()});
}

function doGet(e) {
  if (e.parameter.secret !== SECRET) return out({ok: false, error: "Wrong secret"});
  const backup = SpreadsheetApp.getActiveSpreadsheet().getSheetByName("_backup");
  if (!backup) return out({ok: false, error: "No backup in the Sheet yet"});
  const values = backup.getRange(1, 1, Math.max(backup.getLastRow(), 1), 1).getValues();
  return out({ok: true, raw: values.map(function (row) { return row[0]; }).join("")});
}

function out(o) {
  return ContentService.createTextOutput(JSON.stringify(o)).setMimeType(ContentService.MimeType.JSON);
}
)js");
}
