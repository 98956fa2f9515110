// Placeholder until the player adapter lands.
