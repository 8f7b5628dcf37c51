// The main page's language rule: the user's stored choice wins; otherwise the system language
// decides, German for every "de…" tag and English for any other language.
var MacLocale = class MacLocale {
  // Returns "de", "en" or null when there is neither a stored choice nor a language tag.
  static resolve(stored, systemTag) {
    if (stored === 'de' || stored === 'en') {
      return stored;
    }
    const tag = String(systemTag ?? '').trim().toLowerCase();
    if (tag === '') {
      return null;
    }
    return tag.startsWith('de') ? 'de' : 'en';
  }
};
