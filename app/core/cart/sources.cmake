# The cart the home screen fills and a new bill empties.
zarnik_app_sources(cart.cpp)
