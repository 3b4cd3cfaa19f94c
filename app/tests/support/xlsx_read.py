"""Prints what a spreadsheet reader sees in a workbook, one line per fact.

Usage: xlsx_read.py FILE. Used by xlsx_test to check written workbooks with a
reader that shares no code with the writer.
"""
import sys
import warnings

import openpyxl
from openpyxl.utils import column_index_from_string


def describe(path):
    # The workbooks carry no named cell styles; the reader falls back to its
    # own "Normal", which is what is wanted.
    warnings.filterwarnings("ignore", message="Workbook contains no default style")
    workbook = openpyxl.load_workbook(path)
    for sheet in workbook.worksheets:
        print(f"sheet {sheet.title!r} freeze={sheet.freeze_panes}")
        for letter in sorted(sheet.column_dimensions, key=column_index_from_string):
            column = sheet.column_dimensions[letter]
            print(f"col {letter} min={column.min} max={column.max} width={column.width:g} custom={column.customWidth}")
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                fill = cell.fill.fgColor.rgb if cell.fill.fill_type == "solid" else "-"
                print(f"cell {cell.coordinate} {type(cell.value).__name__} {cell.value!r}"
                      f" bold={cell.font.b} fill={fill} format={cell.number_format}")


if __name__ == "__main__":
    describe(sys.argv[1])
