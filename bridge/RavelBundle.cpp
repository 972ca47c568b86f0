// The Ravel bundle's executable: the whole bridge library and the image library, of which only the names in
// Ravel.map are visible.
