# Copies the knowledge data files (<place>.<table>.tsv) from SRC to DEST.
file(GLOB files "${SRC}/*.tsv")
if(files)
  file(COPY ${files} DESTINATION "${DEST}")
endif()
