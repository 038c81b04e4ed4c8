// A main script saved with a UTF-8 byte-order mark.
print("bom skipped")
