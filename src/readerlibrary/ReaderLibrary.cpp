// The reader library is built from every source below this folder.
